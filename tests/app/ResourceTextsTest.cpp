/*
 * Checks the cached reading of text files from a resources folder, and the declared file types. A
 * ResourceText reads its named file from the folder passed to text() on the first call. It keeps
 * that result, text or empty, for every later call, so files deleted or added afterwards change
 * nothing. The free accessors do the same against the Resources folder under the application
 * folder that AppPaths points to, which the second test overrides and then resets. The last test
 * checks the fields, dialog filters and group membership of the FileTypes and FileTypes1 types
 * once both groups are initialized.
 */
#include "model/ResourceTexts.h"
#include "model/AppPaths.h"
#include "ui/FileTypes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// Writes data to path, replacing any file there. A failed open records a fatal failure and returns
// from this helper only, so the calling test goes on.
void put(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}
} // namespace

TEST(ResourceTexts, EachFileIsReadOnceAndKept)
{
    QTemporaryDir tmp;
    const QString res = tmp.filePath(QStringLiteral("Resources"));
    QDir().mkpath(res);
    put(res + QStringLiteral("/a.txt"), "283.5;100;1;2;2;Sagres;Portugal\r\n");
    put(res + QStringLiteral("/empty.txt"), QByteArray());

    // Each ResourceText keeps its own result, so the three objects are checked independently.
    ResourceText a(QStringLiteral("a.txt")), missing(QStringLiteral("b.txt")), empty(QStringLiteral("empty.txt"));
    EXPECT_EQ(a.text(res), QStringLiteral("283.5;100;1;2;2;Sagres;Portugal\r\n")); // no line-end conversion
    EXPECT_EQ(missing.text(res), QString());
    EXPECT_EQ(empty.text(res), QString());

    // The folder changes after the first reads: a.txt is gone and b.txt now exists. The results
    // already kept must not follow these changes.
    QFile::remove(res + QStringLiteral("/a.txt"));
    put(res + QStringLiteral("/b.txt"), "now here");
    EXPECT_EQ(a.text(res), QStringLiteral("283.5;100;1;2;2;Sagres;Portugal\r\n"));
    EXPECT_EQ(missing.text(res), QString()); // a failed first read is not repeated

    ResourceText noFolder(QStringLiteral("a.txt"));
    // A folder that does not exist reads as empty rather than failing.
    EXPECT_EQ(noFolder.text(tmp.filePath(QStringLiteral("nothing"))), QString());
}

TEST(ResourceTexts, TheAccessorsReadTheApplicationsResourcesFolder)
{
    QTemporaryDir tmp;
    QDir(tmp.path()).mkpath(QStringLiteral("Resources"));
    // Points the accessors at tmp. resetOverrides at the end undoes this, so later tests see the
    // normal folder.
    AppPaths::setApplicationFolder(tmp.path());
    put(tmp.filePath(QStringLiteral("Resources/DGPSSTATIONLISTING.TXT")), "listing");
    put(tmp.filePath(QStringLiteral("Resources/stateline.txt")), "START\r-75 40\rEND\r");
    // countyline.txt missing: the others are not affected.
    EXPECT_EQ(dgpsStationListing(), QStringLiteral("listing"));
    EXPECT_EQ(countyline(), QString());
    EXPECT_EQ(stateline(), QStringLiteral("START\r-75 40\rEND\r"));
    QFile::remove(tmp.filePath(QStringLiteral("Resources/DGPSSTATIONLISTING.TXT")));
    put(tmp.filePath(QStringLiteral("Resources/countyline.txt")), "late");
    EXPECT_EQ(dgpsStationListing(), QStringLiteral("listing"));
    // countyline was read once while its file was missing, so the file added afterwards still
    // reads as empty.
    EXPECT_EQ(countyline(), QString());
    AppPaths::resetOverrides();
}

TEST(FileTypes, TheThreeTypesAsDeclared)
{
    // Both groups are initialized before any of their accessors is used.
    FileTypes1::initialize();
    FileTypes::initialize();
    const FileType &dec = FileTypes1::decodes();
    EXPECT_EQ(dec.name, QStringLiteral("decodes"));
    EXPECT_EQ(dec.extensions, QStringLiteral(".dec"));
    EXPECT_EQ(dec.macType, QStringLiteral("DCDs"));
    EXPECT_EQ(dec.dialogFilter(), QStringLiteral("decodes (*.dec)"));

    // text() hands back the same object on each call, not a fresh one.
    EXPECT_EQ(&FileTypes::text(), &FileTypes::text());
    EXPECT_EQ(FileTypes::text().dialogFilter(), QStringLiteral("text (*.txt)"));
    EXPECT_EQ(FileTypes::text().macCreator, QStringLiteral("R*ch"));
    const FileType &prefs = FileTypes::myprefs();
    EXPECT_EQ(prefs.name, QStringLiteral("myprefs"));
    EXPECT_TRUE(prefs.extension().isEmpty());
    EXPECT_EQ(prefs.macType, QStringLiteral("pref"));
    EXPECT_EQ(prefs.macCreator, QStringLiteral("Mrvd"));
    // FileTypes holds two types with text first, while decodes belongs to FileTypes1 alone.
    ASSERT_EQ(FileTypes::all().size(), 2);
    EXPECT_EQ(FileTypes::all()[0], &FileTypes::text());
    EXPECT_EQ(FileTypes1::all().size(), 1);
}
