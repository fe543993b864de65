// The texts delivered in the application's Resources folder: the station
// listing and the state and county boundary lines.  Each is read from disk
// at most once per run, at its first use, and kept; a missing folder or file
// gives the empty text for the rest of the run.  UI thread.
#pragma once

#include <QString>

// One kept resource text; the accessors below use one each.
class ResourceText {
public:
    explicit ResourceText(const QString &fileName) : m_fileName(fileName) {}
    // The whole file (UTF-8) from folder on the first call, the kept text after.
    QString text(const QString &folder);

private:
    QString m_fileName;
    QString m_permaText;
    bool m_loaded = false;
};

QString dgpsStationListing(); // "DGPSSTATIONLISTING.TXT"
QString stateline();          // "stateline.txt"
QString countyline();         // "countyline.txt"
