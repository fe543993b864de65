#include "decodes/DecodesController.h"

#include "engine/BeaconCore.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/SafeFileWrite.h"
#include "model/StationTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace {
// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES); a failed auto-save and a damaged decode file are warnings.
Q_LOGGING_CATEGORY(lcDecodes, "mdgps.decodes", QtWarningMsg)

const QString kSaveTitle = QStringLiteral("Select save decodes file");
const QString kLoadPrompt = QStringLiteral("Select a decodes file");
const QString kSuggestedName = QStringLiteral("Untitled.dec");

uint32_t truncatedBaud(double baud)
{
    if (!(baud >= 0.0)) // negative or NaN
        return 0;
    if (baud >= 4294967295.0)
        return UINT32_MAX;
    return static_cast<uint32_t>(baud); // toward zero
}
} // namespace

const QString DecodesController::kDecodesFilter = QStringLiteral("decodes (*.dec)");

DecodesController::DecodesController(DecodesHost &host, PreferencesRecord &settings, BeaconCore &core, Prompts &prompts,
                                     QString *saveFolderItem)
    : m_host(host), m_settings(settings), m_core(core), m_prompts(prompts),
      m_saveFolderItem(saveFolderItem ? *saveFolderItem : m_ownTarget)
{}

QString DecodesController::key(const QString &file) { return QDir::cleanPath(QFileInfo(file).absoluteFilePath()); }

std::vector<DecodesRecord> DecodesController::unmatchedEntries(const QString &file) const
{
    return m_unmatched.value(key(file));
}

bool DecodesController::saveDecodes(const QString &file, SaveKind kind)
{
    if (file.isEmpty())
        return true;

    std::vector<DecodesRecord> records;
    if (StationTable *stations = m_host.stationTable()) {
        // One snapshot of the counts: numRecords, the entries and their
        // counts agree even while the library goes on counting.
        const int64_t n = stations->numStations();
        std::vector<int64_t> counts(static_cast<std::size_t>(std::max<int64_t>(n, 0)));
        for (int64_t i = 0; i < n; ++i)
            counts[std::size_t(i)] = stations->getCount(i);

        BeaconCore &core = m_core;
        for (int64_t i = 0; i < n; ++i) {
            const int64_t c = std::min<int64_t>(counts[std::size_t(i)], INT32_MAX);
            if (c <= 0)
                continue;
            DecodesRecord r;
            r.id = static_cast<uint32_t>(stations->getID(i));
            r.baud = truncatedBaud(stations->getBaud(i));
            r.frequency = stations->getFrequency(i);
            r.timestamps.assign(std::size_t(c), 0u); // entries the library does not fill stay 0
            core.get_timestamps_for_station(int32_t(i), r.timestamps.data(), int32_t(c));
            records.push_back(std::move(r));
        }
    }
    const auto kept = m_unmatched.constFind(key(file));
    if (kept != m_unmatched.constEnd())
        records.insert(records.end(), kept->begin(), kept->end());

    const QByteArray bytes = DecodeFile::encode(records);
    // Replaced only once the new file is complete: a failure at any point
    // leaves the old file as it was.
    QString error;
    if (SafeFileWrite::replace(file, bytes, &error)) {
        setAutoSaveProblem(QString());
        return true;
    }

    const QString native = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    if (kind == SaveKind::Manual) {
        m_prompts.message(QStringLiteral("Could not save the decodes to \"%1\": %2. "
                                         "A file already there was left as it was.")
                              .arg(native, error));
    } else {
        // Auto-save shows no box, but a night of decodes that never reaches
        // the disk must not go unnoticed: the mark stays until a save works.
        qCWarning(lcDecodes).noquote() << "auto-save to" << native << "failed:" << error;
        setAutoSaveProblem(QStringLiteral("Auto-save to \"%1\" failed: %2").arg(native, error));
    }
    return false;
}

void DecodesController::setAutoSaveProblem(const QString &problem)
{
    if (problem == m_autoSaveProblem)
        return;
    m_autoSaveProblem = problem;
    m_host.showAutoSaveProblem(problem);
}

int64_t DecodesController::stationOf(const DecodesRecord &r)
{
    StationTable *stations = m_host.stationTable();
    const int64_t n = stations ? stations->numStations() : 0;
    // The last station in table order whose bit rate equals the saved one
    // takes the entry.  Failing that, the last one whose rate, cut to an
    // integer as a save writes it, does: a station listed with a
    // fractional rate gets its own entry back.
    int64_t truncatedMatch = -1;
    for (int64_t j = n - 1; j >= 0; --j) {
        if (static_cast<uint32_t>(stations->getID(j)) != r.id || stations->getFrequency(j) != r.frequency)
            continue;
        const double baud = stations->getBaud(j);
        if (baud == double(r.baud))
            return j;
        if (truncatedMatch < 0 && truncatedBaud(baud) == r.baud)
            truncatedMatch = j;
    }
    return truncatedMatch;
}

void DecodesController::mergeTimes(StationTimes &into, std::vector<uint32_t> &&more)
{
    // One list in time order; a time that both hold is kept as often as the
    // list holding it more often has it, so entries that overlap (the same
    // decodes saved twice) do not count them twice.
    if (!into.sorted) {
        std::sort(into.times.begin(), into.times.end());
        into.sorted = true;
    }
    std::sort(more.begin(), more.end());
    std::vector<uint32_t> merged;
    merged.reserve(into.times.size() + more.size());
    std::set_union(into.times.begin(), into.times.end(), more.begin(), more.end(), std::back_inserter(merged));
    into.times = std::move(merged);
}

bool DecodesController::loadDecodes(const QString &file, QString *problem)
{
    if (file.isEmpty())
        return false;
    const QString native = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = QStringLiteral("Could not read \"%1\": %2.").arg(native, in.errorString());
        return false;
    }
    DecodeFile::ReadResult read = DecodeFile::decode(in);
    if (!read.complete) {
        qCWarning(lcDecodes).noquote() << "decodes file" << native << "is"
                                       << (read.cutShort ? "cut short:" : "followed by other bytes:")
                                       << read.records.size() << "of" << read.declared << "entries read";
        // Not one entry reads whole: these bytes were never decodes (a text file, say), and the
        // count they would declare means nothing.
        if (problem && read.records.empty())
            *problem = QStringLiteral("\"%1\" is not a decodes file: nothing in it reads as logged decodes, and "
                                      "nothing was loaded. The file was left as it is and is not saved to "
                                      "automatically.")
                           .arg(native);
        else if (problem)
            *problem = QStringLiteral("\"%1\" is not a complete decodes file (%2): %3 of its %4 entries could be "
                                      "read and were loaded. The file was left as it is and is not saved to "
                                      "automatically.")
                           .arg(native, read.cutShort ? QStringLiteral("it ends before its entries do")
                                                      : QStringLiteral("other bytes follow its entries"))
                           .arg(qulonglong(read.records.size()))
                           .arg(read.declared);
    }

    std::vector<DecodesRecord> unmatched;
    // The times of every matched station, gathered over all its entries
    // before the library is given them: the library replaces a station's
    // list, so a second entry of one station must not undo the first.
    std::vector<StationTimes> gathered;
    QHash<int64_t, std::size_t> gatheredAt;
    for (DecodesRecord &r : read.records) {
        const int64_t match = stationOf(r);
        if (match < 0) {
            unmatched.push_back(std::move(r));
            continue;
        }
        const auto at = gatheredAt.constFind(match);
        if (at == gatheredAt.constEnd()) {
            gatheredAt.insert(match, gathered.size());
            gathered.push_back({match, std::move(r.timestamps), false});
        } else {
            mergeTimes(gathered[*at], std::move(r.timestamps));
        }
    }
    BeaconCore &core = m_core;
    for (StationTimes &s : gathered) {
        const auto count = static_cast<int32_t>(std::min<std::size_t>(s.times.size(), INT32_MAX));
        core.set_timestamps_for_station(int32_t(s.station), s.times.data(), count);
    }
    m_unmatched.insert(key(file), std::move(unmatched));
    return read.complete;
}

void DecodesController::tryToAutoSave()
{
    if (m_settings.autoSave && !m_saveFolderItem.isEmpty())
        saveDecodes(m_saveFolderItem, SaveKind::Auto);
}

QString DecodesController::dialogFolder() const
{
    const QString where = m_settings.decodesDirectory;
    if (where.size() <= 2)
        return {};
    const QFileInfo info(QDir::fromNativeSeparators(where));
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

bool DecodesController::onFileSaveDecodes()
{
    const QString folder = dialogFolder();
    const QString suggested = folder.isEmpty() ? kSuggestedName : QDir(folder).filePath(kSuggestedName);
    const QString file = m_prompts.saveFile(kSaveTitle, suggested, QString());
    saveDecodes(file, SaveKind::Manual);
    // A cancelled dialog also ends auto-saving until a file is chosen again.
    m_saveFolderItem = file;
    return true;
}

bool DecodesController::onFileLoadDecodes()
{
    const QStringList files = m_prompts.openFiles(kLoadPrompt, kDecodesFilter, true, dialogFolder());
    if (files.isEmpty())
        return true;
    const QString file = files.first();
    m_settings.decodesDirectory = QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    // Auto-save rewrites its target from the table: only a file that loaded
    // whole may become it, or a damaged file (or one picked by mistake)
    // would lose what could not be read.
    QString problem;
    if (loadDecodes(file, &problem)) {
        m_saveFolderItem = file;
    } else {
        if (!m_saveFolderItem.isEmpty() && key(m_saveFolderItem) == key(file))
            m_saveFolderItem.clear();
        m_prompts.message(problem);
    }
    return true;
}

bool DecodesController::onEditClearCounts()
{
    if (StationTable *stations = m_host.stationTable()) {
        const int64_t n = stations->numStations();
        for (int64_t i = 0; i < n; ++i)
            stations->setCount(i, 0);
    }
    m_host.clearLastCounts();
    m_saveFolderItem.clear();
    // Counts start afresh: entries kept from loaded files go with them.
    m_unmatched.clear();
    m_host.clearUnids();
    return true;
}

bool DecodesController::onEditDeleteTimestamps()
{
    const std::optional<int64_t> station = m_host.selectedStation();
    if (!station)
        return true;
    if (StationTable *stations = m_host.stationTable())
        stations->setCount(*station, 0);
    return true;
}
