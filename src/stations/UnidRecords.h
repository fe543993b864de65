// Unidentified stations as the library hands them over and as the program
// keeps them: the hide key of a station, the merge of the library's records
// into the application's list, and the texts of the list and of the
// logging-times windows (UnidCollector fetches the records).  No widgets;
// UI thread (the lists it works on have no lock).
#pragma once

#include "model/UnidClass.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace Unids {

using UnidList = QList<std::shared_ptr<UnidClass>>;

// Bytes of the exchange block, and how many records the library may write into it.
inline constexpr qsizetype kBlockBytes = 200000;
inline constexpr int32_t kMaxRecords = 10000;
inline constexpr qsizetype kRecordBytes = 16;

// The hide key of a station from its ID, frequency and bit rate.
qint64 unidToHash(const UnidClass &unid);

// Merges the first `count` records of `block` (`blockBytes` long) into `unids`:
// a known time is ignored, a new time is appended to every matching entry,
// a record without a match becomes a new entry at the end, hidden when its
// key is in `hideKeys`.  The count is limited to what the block and
// kMaxRecords hold; 0 or less merges nothing.
void mergeRecords(const unsigned char *block, qsizetype blockBytes, int64_t count, UnidList &unids,
                  const QList<qint64> &hideKeys);

// Orders `unids` by number of logging times, fewest first; equal counts keep their order.
void sortByCount(UnidList &unids);

// The frequency as a list shows it: at most seven significant digits (305.5, 287).
QString frequencyText(double kHz);
// The four cells of a list row: count, ID, kHz, baud.
QStringList rowTexts(const UnidClass &unid);
// The list as fixed-width text: the heading line, then one line per row, each ended by a line end.
QString formattedText(const QList<QStringList> &rows);

// Inverts the hidden state of `unid` and keeps its key in `hideKeys` exactly
// while it is hidden (never twice).  Returns the new state.
bool toggleHide(UnidClass &unid, QList<qint64> &hideKeys);

// Title of the logging-times window: "Frequency: 305.5  Baud: 200  ID: 1  Count: 3".
QString timestampsTitle(const UnidClass &unid);
// One logging time (Unix seconds) as long date and hh:mm:ss, with no time-zone step.
QString timestampText(double unixSeconds);

} // namespace Unids
