#include "stations/StationListLoader.h"

#include "model/StationTable.h"
#include "model/TextNumber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLoggingCategory>

// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES="mdgps.stations.list.info=true": the short lines skipped);
// stations left out of a full table and an unreadable list are warnings.
Q_LOGGING_CATEGORY(lcStationList, "mdgps.stations.list", QtWarningMsg)

const QString StationListLoader::kUserListFileName = QStringLiteral("dgps_station_list.txt");

namespace {

// The nine fields of one station, in the roles they play.
struct StationFields {
    QByteArray khz, baud, id, refID1, refID2, city, country, lat, lon;
};

// Column of each role in the two line layouts.
struct Layout {
    int khz, baud, id, refID1, refID2, city, country, lat, lon;
};
constexpr Layout kListingLayout{0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr Layout kUserListLayout{3, 4, 0, 1, 2, 7, 8, 5, 6};
constexpr int kFieldCount = 9;

double number(const QByteArray &field) { return TextNumber::leadingDouble(QString::fromLatin1(field)); }

int64_t integer(const QByteArray &field) { return TextNumber::leadingInteger(QString::fromLatin1(field)); }

// At most kMaxTextBytes bytes, never ending inside a UTF-8 sequence.
QByteArray fitText(const QByteArray &text)
{
    if (text.size() <= StationListLoader::kMaxTextBytes)
        return text;
    int cut = StationListLoader::kMaxTextBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.left(cut);
}

// Stores one line's fields as the next record, unless ignored or unusable.
void storeLine(const QByteArray &line, const Layout &layout, const QStringList &ignoreList, StationTable &stations,
               StationListLoader::Report &report)
{
    const QList<QByteArray> fields = line.split(';');
    // A line of nine fields is a station whatever its numbers hold: a field
    // without a leading number reads as 0, like every number of the program.
    if (fields.size() < kFieldCount) {
        ++report.skipped;
        return;
    }
    const QByteArray &city = fields[layout.city];
    if (StationListLoader::stationInIgnoreList(QString::fromUtf8(city), ignoreList)) {
        ++report.ignored;
        return;
    }
    const int64_t n = stations.numStations();
    if (n < 0 || n >= StationListLoader::kMaxStations) {
        ++report.overflow;
        return;
    }
    const StationFields f{fields[layout.khz],     fields[layout.baud],   fields[layout.id],
                          fields[layout.refID1],  fields[layout.refID2], city,
                          fields[layout.country], fields[layout.lat],    fields[layout.lon]};
    // Each setter writes its own field of the record, so one order serves both layouts.
    stations.setFrequency(n, number(f.khz));
    stations.setID(n, integer(f.id));
    stations.setRefID1(n, integer(f.refID1));
    stations.setRefID2(n, integer(f.refID2));
    stations.setBaud(n, number(f.baud));
    stations.setCity(n, fitText(f.city));
    stations.setCountry(n, fitText(f.country));
    stations.setLat(n, number(f.lat));
    stations.setLon(n, number(f.lon));
    stations.setNumStations(n + 1);
    ++report.stored;
}

void logReport(const char *what, const StationListLoader::Report &report)
{
    if (report.overflow > 0)
        qCWarning(lcStationList) << what << ": the table holds" << StationListLoader::kMaxStations << "stations;"
                                 << report.overflow << "more were not loaded";
    if (report.skipped > 0)
        qCInfo(lcStationList) << what << ":" << report.skipped << "lines of fewer than nine fields skipped";
}

} // namespace

std::unique_ptr<StationTable> StationListLoader::createTable()
{
    auto stations = std::make_unique<StationTable>();
    stations->setMemoryBlock(StationTableMemory::create());
    stations->setNumStations(0);
    return stations;
}

StationListLoader::Report StationListLoader::loadListing(const QByteArray &text, const QStringList &ignoreList,
                                                         StationTable &stations)
{
    Report report;
    QList<QByteArray> pieces = text.split('\r');
    pieces.removeLast(); // the text after the last CR is never a station
    for (QByteArray piece : pieces) {
        piece.replace('\n', QByteArray());
        storeLine(piece, kListingLayout, ignoreList, stations, report);
    }
    logReport("station listing", report);
    return report;
}

StationListLoader::Report StationListLoader::loadUserList(const QByteArray &text, const QStringList &ignoreList,
                                                          StationTable &stations)
{
    Report report;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != '\r' && text[end] != '\n')
            ++end;
        storeLine(text.mid(start, end - start), kUserListLayout, ignoreList, stations, report);
        if (end < size && text[end] == '\r' && end + 1 < size && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    logReport(qPrintable(kUserListFileName), report);
    return report;
}

std::optional<QByteArray> StationListLoader::readUserList(const QString &applicationFolder)
{
    const QString path = QDir(applicationFolder).filePath(kUserListFileName);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcStationList) << "cannot read" << path << ":" << file.errorString()
                                 << "- using the shipped station listing";
        return std::nullopt;
    }
    return file.readAll();
}

QString StationListLoader::userListLoadedMessage(int64_t numStations, int leftOut)
{
    QString text = QStringLiteral("loaded custom station list with %1 entries.").arg(numStations);
    if (leftOut > 0)
        text += QStringLiteral(" %1 more stations were left out: the table holds at most %2.")
                    .arg(leftOut)
                    .arg(kMaxStations);
    return text;
}

bool StationListLoader::stationInIgnoreList(const QString &city, const QStringList &ignoreList)
{
    const QString lowerCity = city.toLower();
    for (const QString &entry : ignoreList) {
        if (!entry.isEmpty() && lowerCity.contains(entry.toLower()))
            return true;
    }
    return false;
}
