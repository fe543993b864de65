// The texts delivered in the application's Resources folder: the station
// listing and the state and county boundary lines.  Each is read from disk
// at most once per Resources folder, at its first use there, and kept; a
// missing folder or file gives the empty text while the folder stays the
// same.  A program's folder is fixed for its run, so it reads each file once;
// an application object started again in the same process over another
// folder (AppPaths' overrides) reads that folder's files, not the first
// one's.  UI thread.
#pragma once

#include <QString>

// One kept resource text; the accessors below use one each.
class ResourceText {
public:
    explicit ResourceText(const QString &fileName) : m_fileName(fileName) {}
    // The whole file (UTF-8) from folder on the first call naming that folder,
    // the kept text on later calls naming it again.
    QString text(const QString &folder);

private:
    QString m_fileName;
    QString m_permaText;
    QString m_loadedFrom; // the folder m_permaText was read from
    bool m_loaded = false;
};

QString dgpsStationListing(); // "DGPSSTATIONLISTING.TXT"
QString stateline();          // "stateline.txt"
QString countyline();         // "countyline.txt"
