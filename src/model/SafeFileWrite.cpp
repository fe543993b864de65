/*
 * Writes new content under a random hidden name in the target's folder and renames it over the
 * target only after every check passes. replace resolves the path, refuses folders and other
 * non-regular files, then takes one TemporaryFile through create, fchmod, writeAll, fsync, fstat,
 * close and renameTo in that order. It returns the system's error text for the first step that
 * fails. The destructor cleans up after any early return.
 */
#include "model/SafeFileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns an errno value into the system's text for it, decoded from the local 8-bit encoding.
QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Closes and removes the temporary file on every path that does not rename it.
class TemporaryFile {
public:
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
    }

    // Creates a new hidden file named after `target` in its folder (so that
    // nothing watching the folder for files of the target's type takes it);
    // errno on failure.
    bool create(const QString &target)
    {
        const QFileInfo info(target);
        // The temporary name sits in the target's own folder, so the final rename stays within one
        // file system, where rename replaces the target in one step.
        const QByteArray stem = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName());
        // O_EXCL makes open fail with EEXIST if the name is taken. That case retries with a new
        // random suffix, and any other error stops at once. After 100 taken names errno is left as
        // EEXIST.
        for (int attempt = 0; attempt < 100; ++attempt) {
            QByteArray name = stem + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_name = name;
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    int fd() const { return m_fd; }

    // Closes the file; errno on failure.
    bool close()
    {
        // m_fd is cleared first so the destructor never closes the descriptor a second time, even
        // when this close fails.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

    // Renames it over `target`; errno on failure.
    bool renameTo(const QByteArray &target)
    {
        if (::rename(m_name.constData(), target.constData()) != 0)
            return false;
        // With the name cleared, the destructor no longer unlinks it, which matters because the
        // name now belongs to the target.
        m_name.clear();
        return true;
    }

private:
    int m_fd = -1;
    QByteArray m_name;
};

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) { // the disk took nothing and said nothing
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

bool SafeFileWrite::replace(const QString &path, const QByteArray &bytes, QString *why)
{
    auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (path.isEmpty())
        return fail(systemText(ENOENT));

    QString where = QFileInfo(path).absoluteFilePath();
    const QFileInfo link(where);
    if (link.isSymLink() && link.exists())
        where = link.canonicalFilePath();
    const QByteArray target = QFile::encodeName(where);

    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail(systemText(EISDIR));
    if (exists && !S_ISREG(old.st_mode))
        return fail(QStringLiteral("it is not a regular file"));

    TemporaryFile temporary;
    if (!temporary.create(where))
        return fail(systemText(errno));
    if (exists && ::fchmod(temporary.fd(), old.st_mode & 07777) != 0)
        return fail(systemText(errno));
    if (!writeAll(temporary.fd(), bytes))
        return fail(systemText(errno));
    if (::fsync(temporary.fd()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(systemText(errno));
    struct stat written {};
    if (::fstat(temporary.fd(), &written) != 0)
        return fail(systemText(errno));
    if (written.st_size != bytes.size())
        return fail(systemText(ENOSPC));
    if (!temporary.close())
        return fail(systemText(errno));
    if (!temporary.renameTo(target))
        return fail(systemText(errno));
    if (why)
        why->clear();
    return true;
}
