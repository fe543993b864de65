/*
 * Locates, reads and writes the preferences file, and turns each failure into a
 * PreferencesFileError that carries a QFileDevice error number. load() reads whichever path
 * pathToRead() picks, while save() always writes to pathToWrite() after making sure its folder
 * exists. saveFailedMessage() turns an error raised by save() into the text the user is shown.
 * When the error has no path or reason, it uses pathToWrite() and what() instead.
 */
#include "model/PreferencesFile.h"

#include "model/AppPaths.h"
#include "model/SafeFileWrite.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// A file larger than this is not a preferences file any more: read only its
// start, which holds every field (the rest would be trailer or damage).
constexpr qint64 MaxBytesRead = 64 * 1024 * 1024;
} // namespace

// With this form path() and reason() stay empty, and saveFailedMessage() falls back to
// pathToWrite() and the message text.
PreferencesFileError::PreferencesFileError(const QString &message, int number)
    : std::runtime_error(message.toStdString()), m_number(number)
{}

PreferencesFileError::PreferencesFileError(const QString &message, int number, const QString &path,
                                           const QString &reason)
    : std::runtime_error(message.toStdString()), m_number(number), m_path(path), m_reason(reason)
{}

const QString &PreferencesFile::fileName()
{
    static const QString name = QStringLiteral("MerivaneDGPS Prefs");
    return name;
}

QString PreferencesFile::pathToRead()
{
    // The file beside the application is used even when the configuration folder also holds one,
    // so the configured file is read only when there is none beside the application.
    const QString beside = QDir(AppPaths::applicationFolder()).filePath(fileName());
    if (QFileInfo::exists(beside))
        return beside;
    const QString configured = pathToWrite();
    if (QFileInfo::exists(configured))
        return configured;
    return QString();
}

QString PreferencesFile::pathToWrite() { return QDir(AppPaths::configFolder()).filePath(fileName()); }

std::optional<QByteArray> PreferencesFile::load()
{
    const QString path = pathToRead();
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PreferencesFileError(QStringLiteral("Can't open \"%1\": %2").arg(path, file.errorString()),
                                   int(file.error()));
    // read() returns at most 64 MiB and may return fewer bytes; a failure shows up only through
    // error(), which is why the check comes after the read.
    QByteArray data = file.read(MaxBytesRead);
    if (file.error() != QFileDevice::NoError)
        throw PreferencesFileError(QStringLiteral("Can't read \"%1\": %2").arg(path, file.errorString()),
                                   int(file.error()));
    return data;
}

void PreferencesFile::save(const QByteArray &data)
{
    const QString folder = AppPaths::configFolder();
    const QString path = pathToWrite();
    // mkpath() also returns true when the folder already exists, so only a failure to create it
    // raises here.
    if (!QDir().mkpath(folder))
        throw PreferencesFileError(
            QStringLiteral("Can't write \"%1\": the folder can't be created").arg(path), int(QFileDevice::OpenError),
            path, QStringLiteral("its folder \"%1\" could not be created").arg(QDir::toNativeSeparators(folder)));
    QString reason;
    // SafeFileWrite::replace fills reason on failure; it goes into the message and is also kept as
    // the error's reason().
    if (!SafeFileWrite::replace(path, data, &reason))
        throw PreferencesFileError(QStringLiteral("Can't write \"%1\": %2").arg(path, reason),
                                   int(QFileDevice::WriteError), path, reason);
}

QString PreferencesFile::saveFailedMessage(const PreferencesFileError &error)
{
    // An error built with the two-argument constructor has an empty path, so the message names
    // pathToWrite(), the place save() writes to.
    const QString path = error.path().isEmpty() ? pathToWrite() : error.path();
    const QString reason = error.reason().isEmpty() ? QString::fromStdString(error.what()) : error.reason();
    // The write goes through a temporary file: whatever was there before is
    // still there, untouched.
    const QFileInfo target(path);
    // A folder that has the file's name fails isFile(), so that case is reported as "no settings
    // file was written".
    const QString kept = target.exists() && target.isFile()
                             ? QStringLiteral("The settings file already there was kept as it was, so this "
                                              "run's changes to the settings are lost.")
                             : QStringLiteral("No settings file was written, so this run's changes to the "
                                              "settings are lost.");
    return QStringLiteral("The settings could not be saved to \"%1\": %2.\n\n%3")
        .arg(QDir::toNativeSeparators(path), reason, kept);
}
