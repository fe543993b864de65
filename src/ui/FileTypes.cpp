/*
 * Builds two static sets of file types on first use and hands out references to their members.
 * extension and dialogFilter turn a type's declared extension into a file-dialog name filter.
 */
#include "ui/FileTypes.h"

QString FileType::extension() const
{
    QString e = extensions;
    // A single leading point is removed, so ".dec" gives "dec" and "txt" stays "txt".
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    return e;
}

QString FileType::dialogFilter() const
{
    const QString e = extension();
    // For example, text gives "text (*.txt)", and myprefs, with no extension, gives "myprefs (*)".
    return name + (e.isEmpty() ? QStringLiteral(" (*)") : QStringLiteral(" (*.%1)").arg(e));
}

namespace {
struct Set1 {
    FileType decodes{QStringLiteral("decodes"),
                     QStringLiteral(".dec"),
                     QStringLiteral("DCDs"),
                     QString(),
                     QString(),
                     QString(),
                     true};
    // all points into the same static object, so the pointers stay valid until the program exits.
    QList<const FileType *> all{&decodes};
};
struct Set2 {
    FileType text{QStringLiteral("text"),
                  QStringLiteral("txt"),
                  QStringLiteral("TEXT"),
                  QStringLiteral("R*ch"),
                  QString(),
                  QString(),
                  true};
    FileType myprefs{QStringLiteral("myprefs"),
                     QString(),
                     QStringLiteral("pref"),
                     QStringLiteral("Mrvd"),
                     QString(),
                     QString(),
                     true};
    QList<const FileType *> all{&text, &myprefs};
};
const Set1 &set1()
{
    // The function-local static is built on the first call only, and C++11 makes that
    // initialisation thread-safe.
    static const Set1 s;
    return s;
}
const Set2 &set2()
{
    static const Set2 s;
    return s;
}
} // namespace

// initialize only forces that first construction, so later calls find the set already built.
void FileTypes1::initialize() { set1(); }
const FileType &FileTypes1::decodes() { return set1().decodes; }
const QList<const FileType *> &FileTypes1::all() { return set1().all; }

void FileTypes::initialize() { set2(); }
const FileType &FileTypes::text() { return set2().text; }
const FileType &FileTypes::myprefs() { return set2().myprefs; }
const QList<const FileType *> &FileTypes::all() { return set2().all; }
