/*
 * Watches one folder on a timer and queues each new item there once it has stopped growing.
 * Starting monitoring records every name already present in existingCheckFiles and m_known. After
 * that, each tick either follows the single watched item (currentNewFile) through its growth and a
 * quiet period, or, when none is watched, takes the first unknown name in name order. A name
 * becomes known as soon as it is found, so an item is picked at most once per monitoring run.
 */
#include "watchfolder/WatchedFolder.h"

#include "model/PreferencesRecord.h"
#include "model/Prompts.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <utility>

namespace {
const QString kNotSet = QStringLiteral("Cannot check for new I/Q files, directory not set ");
const QString kMissing = QStringLiteral("Cannot check for new I/Q files, specified location does not exist ");
const QString kNotFolder = QStringLiteral("Cannot check for new I/Q files, specified location is not a directory ");
const QString kCannotOpen = QStringLiteral("Could not open the directory ");

// Every item of the folder, files and sub-folders alike, hidden ones too, in
// name order.
QStringList listing(const QString &folder)
{
    // Hidden and system entries are included and the dot entries are left out, so any new item, a
    // sub-folder too, can become the watched item. Name order keeps the pick order stable.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

// The last component of a path, also when it ends with a separator.
QString itemName(const QString &path)
{
    // Cleaning drops a trailing separator, e.g. /data/iq/ gives iq rather than an empty name.
    return QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(path))).fileName();
}
} // namespace

WatchedFolder::WatchedFolder(WatchedFolderHost &host, PreferencesRecord &settings, Prompts &prompts,
                             QString decodesFilter)
    : m_host(host), m_settings(settings), m_prompts(prompts), m_decodesFilter(std::move(decodesFilter))
{}

bool WatchedFolder::onFileSetIqFileDirectory()
{
    const QString current = m_settings.iqMonitorDirectory;
    // A setting of two characters or fewer opens the dialog with no start folder. A cancelled
    // dialog returns empty and leaves the setting as it was.
    const QString startAt = current.size() > 2 ? QDir::fromNativeSeparators(current) : QString();
    const QString folder = m_prompts.selectFolder(QStringLiteral("Title Property"), startAt);
    if (!folder.isEmpty())
        m_settings.iqMonitorDirectory = nativePath(folder);
    return true;
}

bool WatchedFolder::onFileMonitorIqFileDirectory()
{
    if (!checkingForNewFiles) {
        // A failed build has already shown its message; monitoring stays off and the check mark is
        // not touched.
        if (!buildInitialCheckFilesArray())
            return true;
        const QString file = m_prompts.saveFile(QString(), QStringLiteral("Untitled.dec"), m_decodesFilter);
        if (!file.isEmpty())
            m_host.saveDecodes(file);
        // This also runs after a cancelled save dialog, clearing the auto-save target, and
        // monitoring still starts.
        m_host.setSaveFolderItem(file);
        checkingForNewFiles = true;
    } else {
        checkingForNewFiles = false;
    }
    m_host.setMonitorChecked(checkingForNewFiles);
    return true;
}

WatchedFolder::Folder WatchedFolder::checkFolder(const QString &setting) const
{
    if (setting.isEmpty())
        return Folder::NotSet;
    // A path with a NUL in it names nothing the file system can be asked about.
    if (setting.contains(QChar(u'\0')))
        return Folder::Malformed;
    const QFileInfo item(setting);
    if (!item.exists())
        return Folder::Missing;
    if (!item.isDir())
        return Folder::NotFolder;
    if (!item.isReadable() || !item.isExecutable())
        return Folder::Unreadable;
    return Folder::Usable;
}

bool WatchedFolder::buildInitialCheckFilesArray()
{
    // Done before the folder check, so even a failed start leaves no watched item.
    forgetWatchedFile();
    const QString setting = m_settings.iqMonitorDirectory;
    QString problem;
    switch (checkFolder(setting)) {
    case Folder::Usable: break;
    case Folder::NotSet: problem = kNotSet; break;
    case Folder::Missing: problem = kMissing; break;
    case Folder::NotFolder: problem = kNotFolder; break;
    case Folder::Malformed:
    case Folder::Unreadable: problem = kCannotOpen; break;
    }
    if (!problem.isEmpty()) {
        m_prompts.message(problem + setting);
        return false;
    }
    existingCheckFiles.clear();
    m_known.clear();
    for (const QString &name : listing(setting))
        recordKnown(name);
    return true;
}

void WatchedFolder::onCheckForNewFileTimer()
{
    if (!checkingForNewFiles) {
        m_host.setCheckingLabelVisible(false);
        return;
    }
    // Hidden while a recording is being decoded; the watching goes on.
    m_host.setCheckingLabelVisible(!m_host.currentTimestampVisible());

    const QString setting = m_settings.iqMonitorDirectory;
    switch (checkFolder(setting)) {
    // Each unusable case returns before the checking text is set, so the label keeps showing the
    // problem on every tick until the setting is usable.
    case Folder::NotSet: label(kNotSet + setting); return;
    case Folder::Missing:
    case Folder::NotFolder:
    case Folder::Malformed: label(kNotFolder + itemName(setting)); return;
    case Folder::Usable:
    case Folder::Unreadable: // lists nothing; reported as checking
        break;
    }
    const QString folder = nativePath(setting);
    label(QStringLiteral("Checking for new I/Q files in ") + folder);

    // Watching and scanning run in the same tick: once the watched item is queued or gone, the
    // scan can pick the next one at once.
    if (!currentNewFile.isEmpty())
        watchWatchedFile();
    if (currentNewFile.isEmpty())
        scanForNewFile(folder);
}

QStringList WatchedFolder::waitingFiles() const
{
    QStringList waiting;
    if (!checkingForNewFiles)
        return waiting;
    if (!currentNewFile.isEmpty()) {
        const QFileInfo file(currentNewFile);
        // A symbolic link whose target is gone still counts as present.
        if (file.exists() || file.isSymLink())
            waiting << currentNewFile;
    }
    const QString setting = m_settings.iqMonitorDirectory;
    if (checkFolder(setting) != Folder::Usable)
        return waiting;
    const QString folder = nativePath(setting);
    const QDir dir(folder);
    // The watched item's name is already known, so it is not listed a second time.
    for (const QString &name : listing(folder))
        if (!m_known.contains(name))
            waiting << dir.filePath(name);
    return waiting;
}

void WatchedFolder::watchWatchedFile()
{
    const QFileInfo file(currentNewFile);
    const QString name = file.fileName();
    if (!file.exists() && !file.isSymLink()) {
        // Gone before it was queued (removed or renamed): nothing to decode.
        // Its name stays known; a new name is found by the scan.
        forgetWatchedFile();
        return;
    }
    // Negative sizes count as 0. Only growth resets the counter; a shrink counts as an unchanged
    // tick.
    const uint64_t size = uint64_t(std::max<qint64>(0, file.size()));
    if (size > currentNewFileLength) {
        currentNewFileLength = size;
        newFileFinishedCounter = 0;
        // Rounded to the nearest whole MB, e.g. 1,572,864 bytes is 1.5 MB and shows as 2.
        const double megabytes = std::floor(0.5 + double(size) / 1024.0 / 1024.0);
        label(QStringLiteral("Watching new file: ") + name + QLatin1Char(' ') + QString::number(megabytes, 'f', 0)
              + QStringLiteral(" MB"));
        return;
    }
    const double elapsed = double(kTimerPeriodMs) * double(newFileFinishedCounter) / 1000.0;
    // With fileWaitTime 3 the item needs an elapsed time of 4 s. Counter values 0 to 3 show the
    // verifying text and each add one; the tick that finds the counter at 4 queues the item, which
    // is the fifth tick without growth.
    if (elapsed >= double(m_settings.fileWaitTime) + 1.0) {
        label(QStringLiteral("Ready to process new file: ") + name);
        m_host.appendToQueue(currentNewFile);
        forgetWatchedFile();
        return;
    }
    label(QStringLiteral("Verifying new file is finished: ") + name + QLatin1Char(' ')
          + QString::number(std::floor(elapsed), 'f', 0) + QStringLiteral(" seconds"));
    ++newFileFinishedCounter;
}

void WatchedFolder::scanForNewFile(const QString &folder)
{
    const QDir dir(folder);
    // Only the first unknown name is taken, so with several new items one is found per tick that
    // has no watched item.
    for (const QString &name : listing(folder)) {
        if (m_known.contains(name))
            continue;
        recordKnown(name);
        label(QStringLiteral("Found new file: ") + name);
        currentNewFile = dir.filePath(name);
        // The size at discovery is the baseline, so growth is measured from here on the next tick.
        currentNewFileLength = uint64_t(std::max<qint64>(0, QFileInfo(currentNewFile).size()));
        newFileFinishedCounter = 0;
        newlyFoundFileNotChangedSeconds = 0;
        return;
    }
}

void WatchedFolder::forgetWatchedFile()
{
    currentNewFile.clear();
    currentNewFileLength = 0;
    newFileFinishedCounter = 0;
}

void WatchedFolder::recordKnown(const QString &name)
{
    // The list and the set are kept in step: the set answers the lookups, and the list keeps the
    // order in which names were found.
    existingCheckFiles.append(name);
    m_known.insert(name);
}
