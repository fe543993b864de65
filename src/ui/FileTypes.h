// The program's file types: decode files, text exports and the preferences
// file.  Data only: the file dialogs take their name filters from them, and
// the Mac type and creator codes are kept as the types' description (nothing
// here writes them to files).  Created once at start-up, shared read-only for
// the rest of the run; UI thread.
#pragma once

#include <QList>
#include <QString>

struct FileType {
    QString name;
    QString extensions; // as declared: ".dec" and "txt" name the same kind of extension
    QString macType;
    QString macCreator;
    QString mimeType;
    QString conformsTo;
    bool imported = true;

    // The extension without its point ("dec"), or empty.
    QString extension() const;
    // Name filter for a file dialog: "decodes (*.dec)"; "name (*)" without extension.
    QString dialogFilter() const;
};

// The set holding the decode-file type.
class FileTypes1 {
public:
    static void initialize();
    static const FileType &decodes();
    static const QList<const FileType *> &all();
};

// The set holding the text and preferences types, in that order.
class FileTypes {
public:
    static void initialize();
    static const FileType &text();
    static const FileType &myprefs();
    static const QList<const FileType *> &all();
};
