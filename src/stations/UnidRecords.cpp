/*
 * Holds the plain logic behind the unidentified-stations windows. It decodes 16-byte records from
 * the library's exchange block and merges them into the shared list, deduplicating by ID,
 * frequency and baud. It derives the numeric key that marks a station hidden, and formats the
 * texts those windows show. The list windows call mergeRecords, then sortByCount and rowTexts on
 * each refresh, while toggleHide keeps the hide flag and the key list in step.
 */
#include "stations/UnidRecords.h"
#include "model/DateTimeText.h"

#include "model/FixedWidth.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cstring>

namespace Unids {

namespace {

constexpr char16_t kLineEnd[] = u"\n";

// Reads through memcpy so a record needs no alignment; the value is taken in the host's byte
// order.
uint32_t u32At(const unsigned char *p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

float f32At(const unsigned char *p)
{
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Each of the four columns is passed to fixedWidth with its width (10, then 9, 9, 9); a row with
// fewer cells gets empty ones.
QString fixedWidthLine(const QStringList &cells)
{
    static constexpr int64_t widths[] = {10, 9, 9, 9};
    QString line;
    for (int c = 0; c < 4; ++c)
        line += fixedWidth(c < cells.size() ? cells[c] : QString(), widths[c]);
    return line + QString::fromUtf16(kLineEnd);
}

} // namespace

// Worked example: frequency 305.5 and ID 1 give a = 611, b = 2502656 and c = 2502658, so the key
// is 2502658, or 2502659 at baud 200.
qint64 unidToHash(const UnidClass &unid)
{
    // Each step in double precision, in this order, so keys stored by
    // earlier runs keep matching.
    const double a = unid.frequency * 2.0;
    const double b = 4096.0 * a;
    const double c = double(unid.id * 2) + b;
    qint64 key = qint64(c);
    if (unid.baud == 200)
        key += 1;
    return key;
}

void mergeRecords(const unsigned char *block, qsizetype blockBytes, int64_t count, UnidList &unids,
                  const QList<qint64> &hideKeys)
{
    if (!block || count <= 0)
        return;
    // Never read past the block, whatever the library claims to have written.
    count = std::min<int64_t>({count, kMaxRecords, int64_t(blockBytes / kRecordBytes)});
    for (int64_t k = 0; k < count; ++k) {
        const unsigned char *r = block + k * kRecordBytes;
        const qint64 id = u32At(r);
        const double frequency = f32At(r + 4);
        const qint64 baud = u32At(r + 8);
        // Record layout: ID at byte 0, frequency as a float at 4, baud at 8, time in whole seconds
        // at 12.
        const double t = u32At(r + 12);

        bool matched = false;
        // The loop does not stop at the first match: every entry with the same ID, frequency and
        // baud gets the time, and a time already present is not added twice.
        for (const auto &unid : unids) {
            if (unid->id != id || unid->frequency != frequency || unid->baud != baud)
                continue;
            matched = true;
            if (!unid->timestamp.contains(t))
                unid->timestamp.append(t);
        }
        if (matched)
            continue;
        auto fresh = std::make_shared<UnidClass>();
        fresh->id = id;
        fresh->frequency = frequency;
        fresh->baud = baud;
        fresh->timestamp = {t};
        // A new entry takes its hidden state from the stored keys, so a station hidden in earlier
        // runs stays hidden when it reappears.
        fresh->hide = hideKeys.contains(unidToHash(*fresh));
        unids.append(fresh);
    }
}

void sortByCount(UnidList &unids)
{
    // The sort is stable, so entries with equal counts keep their order of arrival.
    std::stable_sort(unids.begin(), unids.end(),
                     [](const auto &a, const auto &b) { return a->timestamp.size() < b->timestamp.size(); });
}

QString frequencyText(double kHz) { return QString::number(kHz, 'g', 7); }

QStringList rowTexts(const UnidClass &unid)
{
    return {QString::number(unid.timestamp.size()), QString::number(unid.id), frequencyText(unid.frequency),
            QString::number(unid.baud)};
}

QString formattedText(const QList<QStringList> &rows)
{
    QString text =
        fixedWidthLine({QStringLiteral("Count"), QStringLiteral("ID"), QStringLiteral("kHz"), QStringLiteral("Baud")});
    for (const QStringList &row : rows)
        text += fixedWidthLine(row);
    return text;
}

// The key is computed after the flip and is the same either way, since hide does not enter
// unidToHash.
bool toggleHide(UnidClass &unid, QList<qint64> &hideKeys)
{
    unid.hide = !unid.hide;
    const qint64 key = unidToHash(unid);
    const qsizetype at = hideKeys.indexOf(key);
    if (unid.hide && at < 0)
        hideKeys.append(key);
    else if (!unid.hide && at >= 0)
        hideKeys.removeAt(at);
    return unid.hide;
}

QString timestampsTitle(const UnidClass &unid)
{
    return QStringLiteral("Frequency: ") + frequencyText(unid.frequency) + QStringLiteral("  Baud: ")
           + QString::number(unid.baud) + QStringLiteral("  ID: ") + QString::number(unid.id)
           + QStringLiteral("  Count: ") + QString::number(unid.timestamp.size());
}

// Fractional seconds are dropped by the cast before formatting.
QString timestampText(double unixSeconds) { return DateTimeText::longDateAndTimeSince1970(int64_t(unixSeconds)); }

} // namespace Unids
