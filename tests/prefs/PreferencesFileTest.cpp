/*
 * Checks PreferencesFile against application and configuration folders that each test creates in a
 * QTemporaryDir and sets through AppPaths, removing the overrides afterwards. The tests cover
 * where a file is read from, that save writes only the configuration copy, and the
 * PreferencesFileError raised in three cases: a folder in the file's place, a write that exceeds
 * FileSizeLimit, and a configuration folder that cannot exist. FileSizeLimit lowers the process's
 * file size limit for its lifetime, so a write fails on demand.
 */
#include "model/AppPaths.h"
#include "model/PreferencesFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

class PreferencesFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir(tmp.path()).mkpath(QStringLiteral("app"));
        QDir(tmp.path()).mkpath(QStringLiteral("config"));
        AppPaths::setApplicationFolder(appFolder());
        AppPaths::setConfigFolder(configFolder());
    }
    void TearDown() override { AppPaths::resetOverrides(); }

    QString appFolder() const { return tmp.filePath(QStringLiteral("app")); }
    QString configFolder() const { return tmp.filePath(QStringLiteral("config")); }
    static void put(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    static QByteArray get(const QString &path)
    {
        QFile f(path);
        // A missing or unreadable file reads as the text <missing>, which no expected content
        // equals.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir tmp;
};

// Lets writes beyond `bytes` fail (EFBIG) for the life of the object, which
// makes a write fail even for root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Ignoring SIGXFSZ keeps the process alive when a write passes the limit; the write
        // returns an error instead.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered and the hard limit stays, so the destructor is allowed to
        // raise the soft limit back.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Restores in reverse order: the old limit first, then the old SIGXFSZ handler.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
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
    // The 600-byte file fits under the 1000-byte limit; the 40571-byte save does not.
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
    // The configuration folder lies below a plain file, so it cannot be created.
    put(tmp.filePath(QStringLiteral("plainfile")), "x");
    AppPaths::setConfigFolder(tmp.filePath(QStringLiteral("plainfile/config")));
    EXPECT_THROW(PreferencesFile::save("data"), PreferencesFileError);
}
