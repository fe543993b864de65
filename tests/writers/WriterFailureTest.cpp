// Every file the program writes (a decodes file saved by the user, the
// preferences file, the tab-delimited export, the RNA/REU/RWW report and the
// count statistics) under each way a disk refuses a file: a file-size limit
// (EFBIG), a full file system (ENOSPC, on a small tmpfs when this process may
// mount one) and a folder in the file's place.  Each time the old file must
// stay byte for byte, nothing may be left beside it, and the user must be
// told the system's reason.
#include "FileSizeLimit.h"
#include "ScopedPrompts.h"
#include "TempAppFolders.h"

#include "decodes/CountStatistics.h"
#include "decodes/DecodeFile.h"
#include "decodes/DecodesController.h"
#include "engine/BeaconCore.h"
#include "exports/RnaReport.h"
#include "exports/SummaryExport.h"
#include "model/AppPaths.h"
#include "model/PreferencesFile.h"
#include "model/PreferencesRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Three summary rows of plain text: enough for an export of a few hundred bytes.
class Cells : public SummaryCells {
public:
    int64_t rowCount() const override { return 3; }
    QString cell(int64_t row, int column) const override
    {
        return QStringLiteral("r%1c%2 Sandy Hook 305.0").arg(row).arg(column);
    }
};

class NoTableHost : public DecodesHost {
public:
    StationTable *stationTable() override { return nullptr; }
    void clearLastCounts() override {}
    void clearUnids() override {}
    std::optional<int64_t> selectedStation() override { return std::nullopt; }
};

// One writer: the name of the file it writes, what must be in place before
// the disk fills up, and the write itself, returning what the user was told.
struct Writer {
    const char *name;
    QString fileName;
    std::function<void(const QString &folder)> prepare;
    std::function<QString(const QString &path)> write;
    QString folderInPlaceText; // what a folder in the file's place shows, when not the system's reason
};

QString joined(const QStringList &messages) { return messages.join(QLatin1Char('\n')); }

std::vector<Writer> writers()
{
    return {
        {"decodes file",
         QStringLiteral("log.dec"),
         nullptr,
         [](const QString &path) {
             testsupport::ScopedPrompts<> prompts;
             NoTableHost host;
             PreferencesRecord prefs;
             DecodesController decodes(host, prefs, BeaconCore::instance(), prompts.prompts);
             EXPECT_FALSE(decodes.saveDecodes(path, DecodesController::SaveKind::Manual));
             return joined(prompts.prompts.messages);
         },
         {}},
        {"preferences",
         QStringLiteral("MerivaneDGPS Prefs"),
         nullptr,
         [](const QString &path) {
             AppPaths::setConfigFolder(QFileInfo(path).absolutePath());
             AppPaths::setApplicationFolder(QFileInfo(path).absolutePath() + QStringLiteral("/no app here"));
             try {
                 PreferencesFile::save(QByteArray(5000, 'p'));
             } catch (const PreferencesFileError &e) {
                 return QString::fromUtf8(e.what());
             }
             return QStringLiteral("<no error>");
         },
         {}},
        {"tab-delimited export",
         QStringLiteral("summary.txt"),
         nullptr,
         [](const QString &path) {
             testsupport::ScopedPrompts<> prompts;
             prompts.prompts.saveAnswers.push_back(path);
             SummaryExport::onFileSaveTabDelimited(Cells(), QString(), prompts.prompts);
             return joined(prompts.prompts.messages);
         },
         {}},
        {"RNA/REU/RWW report", QStringLiteral("report.txt"), nullptr,
         [](const QString &path) {
             testsupport::ScopedPrompts<> prompts;
             prompts.prompts.saveAnswers.push_back(path);
             RnaReport::onFileExportToRnaReuRwwFile(Cells(), QString(), prompts.prompts);
             return joined(prompts.prompts.messages);
         },
         QStringLiteral("File exists, delete it and try again")},
        {"count statistics",
         CountStatistics::statisticsFileName(),
         [](const QString &folder) {
             QDir(folder).mkdir(CountStatistics::savedFolderName());
             std::vector<DecodesRecord> records(20);
             for (std::size_t i = 0; i < records.size(); ++i)
                 records[i] = DecodesRecord{uint32_t(i), 100, 300.0 + double(i), {1700000000u, 1700000060u}};
             writeFile(folder + QStringLiteral("/saved/a.dec"), DecodeFile::encode(records));
         },
         [](const QString &path) {
             testsupport::ScopedPrompts<> prompts;
             AppPaths::setApplicationFolder(QFileInfo(path).absolutePath());
             CountStatistics::countDecodesInDirectory(prompts.prompts);
             return joined(prompts.prompts.messages);
         },
         {}},
    };
}

// An old file of 7580 bytes that no writer would write.
QByteArray oldContent()
{
    QByteArray b;
    for (int i = 0; b.size() < 7580; ++i)
        b += QByteArray::number(i) + ' ';
    b.truncate(7580);
    return b;
}

// A 64 KiB tmpfs mounted on a temporary folder for the life of the object,
// when this process may mount one.
class SmallTmpfs {
public:
    SmallTmpfs()
    {
        if (!m_dir.isValid())
            return;
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

    // Fills every block left with one file.
    void fill() const
    {
        const int fd = ::open(QFile::encodeName(m_dir.path() + QStringLiteral("/filler")).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), std::size_t(block.size())) > 0) {
        }
        const int error = errno;
        ::close(fd);
        ASSERT_EQ(error, ENOSPC);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

class WriterFailure : public ::testing::Test {
protected:
    void TearDown() override { AppPaths::resetOverrides(); }
};

TEST_F(WriterFailure, FileSizeLimitKeepsTheOldFileAndSaysWhy)
{
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (w.prepare)
            w.prepare(dir.path());
        const QString path = dir.filePath(w.fileName);
        writeFile(path, oldContent());
        const QStringList before = entries(dir.path());

        QString told;
        {
            testsupport::FileSizeLimit limit(2); // any file of more than two bytes
            told = w.write(path);
        }
        EXPECT_EQ(readFile(path), oldContent());
        EXPECT_EQ(entries(dir.path()), before);
        EXPECT_TRUE(told.contains(systemText(EFBIG))) << told.toStdString();
    }
}

TEST_F(WriterFailure, FullFileSystemKeepsTheOldFileAndSaysWhy)
{
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        SmallTmpfs disk;
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here (needs root)";
        if (w.prepare)
            w.prepare(disk.path());
        const QString path = disk.path() + QLatin1Char('/') + w.fileName;
        writeFile(path, oldContent());
        disk.fill();
        const QStringList before = entries(disk.path());

        const QString told = w.write(path);
        EXPECT_EQ(readFile(path), oldContent());
        EXPECT_EQ(entries(disk.path()), before);
        EXPECT_TRUE(told.contains(systemText(ENOSPC))) << told.toStdString();
    }
}

TEST_F(WriterFailure, FolderInTheFilesPlaceIsLeftAlone)
{
    for (const Writer &w : writers()) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (w.prepare)
            w.prepare(dir.path());
        const QString path = dir.filePath(w.fileName);
        ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
        const QStringList before = entries(dir.path());

        const QString told = w.write(path);
        EXPECT_TRUE(QFileInfo(path + QStringLiteral("/inside")).isDir());
        EXPECT_EQ(entries(dir.path()), before);
        const QString expected = w.folderInPlaceText.isEmpty() ? systemText(EISDIR) : w.folderInPlaceText;
        EXPECT_TRUE(told.contains(expected)) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("Unknown error"))) << told.toStdString();
    }
}

} // namespace
