/*
 * Checks how PreferencesFile picks, reads and writes the preferences file in the temporary
 * application and configuration folders that TempAppFolders gives each test. Reading looks beside
 * the application first and then in the configuration folder, and save writes only the
 * configuration copy. Failures come out as PreferencesFileError: a folder where the file should
 * be, a write cut short by FileSizeLimit, and a configuration folder that cannot be created. After
 * a failed write the old file stays whole and nothing else is left in the folder.
 */
#include "FileSizeLimit.h"
#include "TempAppFolders.h"

#include "model/AppPaths.h"
#include "model/PreferencesFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

using testsupport::FileSizeLimit;

class PreferencesFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QString appFolder() const { return tmp.appFolder(); }
    QString configFolder() const { return tmp.configFolder(); }
    static void put(const QString &path, const QByteArray &data) { testsupport::writeFile(path, data); }
    static QByteArray get(const QString &path) { return testsupport::readFile(path); }

    testsupport::TempAppFolders tmp;
};

} // namespace

TEST_F(PreferencesFileTest, NoFileAnywhereMeansDefaults)
{
    EXPECT_TRUE(PreferencesFile::pathToRead().isEmpty());
    EXPECT_FALSE(PreferencesFile::load().has_value());
}

TEST_F(PreferencesFileTest, FileBesideTheApplicationIsReadFirstAndNeverWritten)
{
    const QString beside = appFolder() + QStringLiteral("/MerivaneDGPS Prefs");
    const QString configured = configFolder() + QStringLiteral("/MerivaneDGPS Prefs");
    put(configured, "config");
    // With only the configured file present, load returns it; once a file beside the application
    // exists, that one is read instead.
    EXPECT_EQ(PreferencesFile::load().value(), QByteArray("config"));
    put(beside, "beside");
    EXPECT_EQ(PreferencesFile::load().value(), QByteArray("beside"));

    PreferencesFile::save("new settings");
    EXPECT_EQ(get(configured), QByteArray("new settings"));
    EXPECT_EQ(get(beside), QByteArray("beside"));
}

TEST_F(PreferencesFileTest, AnUnreadableFileIsAnError)
{
    QDir(configFolder()).mkdir(QStringLiteral("MerivaneDGPS Prefs")); // exists, cannot be read as a file
    EXPECT_THROW(PreferencesFile::load(), PreferencesFileError);
}

TEST_F(PreferencesFileTest, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    const QString configured = configFolder() + QStringLiteral("/MerivaneDGPS Prefs");
    // The old 600-byte file fits under the 1000-byte limit below, while the 40571-byte save goes
    // past it.
    put(configured, QByteArray(600, 'o'));
    {
        FileSizeLimit limit(1000);
        try {
            PreferencesFile::save(QByteArray(40571, 'n'));
            FAIL() << "the write should fail";
        } catch (const PreferencesFileError &e) {
            EXPECT_NE(e.errorNumber(), 0);
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("MerivaneDGPS Prefs"))) << e.what();
        }
    }
    EXPECT_EQ(get(configured), QByteArray(600, 'o'));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(configFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"MerivaneDGPS Prefs"});
}

TEST_F(PreferencesFileTest, AConfigurationFolderThatCannotExistIsAnError)
{
    // The configuration folder is set below a plain file, so it can never be created and save must
    // throw.
    put(tmp.filePath(QStringLiteral("plainfile")), "x");
    AppPaths::setConfigFolder(tmp.filePath(QStringLiteral("plainfile/config")));
    EXPECT_THROW(PreferencesFile::save("data"), PreferencesFileError);
}
