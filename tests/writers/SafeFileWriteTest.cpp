// What the safe-write helper keeps of the file it replaces: the permission
// bits of the old file, and a symbolic link in the target's place (the file
// it names is replaced, the link stays a link).
#include "TempAppFolders.h"

#include "model/SafeFileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

TEST(SafeFileWrite, KeepsPermissionsAndFollowsASymbolicLink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("real.txt"));
    writeFile(real, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(real, link));

    QString why = QStringLiteral("stale");
    ASSERT_TRUE(SafeFileWrite::replace(link, "new content", &why));
    EXPECT_TRUE(why.isEmpty());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(real), QByteArray("new content"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("link.txt"), QStringLiteral("real.txt")}));

    // A folder that does not exist: nothing is created, the reason is the system's.
    EXPECT_FALSE(SafeFileWrite::replace(dir.filePath(QStringLiteral("none/x.txt")), "x", &why));
    EXPECT_EQ(why, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

} // namespace
