/*
 * Converts decodes records to and from the big-endian layout described in the header. Writing goes
 * through encode(), which puts the entry count first and then calls appendRecord for each record.
 * Reading takes the count, then each entry's 20-byte header, then its times in slices, keeping
 * only entries that read in full. The QByteArray overload wraps the bytes in a QBuffer and uses
 * the device reader.
 */
#include "decodes/DecodeFile.h"

#include <QBuffer>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace DecodeFile {

namespace {

void appendU32(QByteArray &out, uint32_t v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void appendF64(QByteArray &out, double v)
{
    uint64_t bits;
    // The double's bit pattern is copied unchanged, so it reads back exactly equal.
    std::memcpy(&bits, &v, sizeof bits);
    char b[8];
    qToBigEndian(bits, b);
    out.append(b, 8);
}

// Reads exactly n bytes; false when the device ends sooner.
bool readExactly(QIODevice &in, char *dst, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        // A read may return fewer bytes than asked for, so it is repeated. A return of 0 or -1
        // stops it.
        const qint64 got = in.read(dst + done, n - done);
        if (got <= 0)
            return false;
        done += got;
    }
    return true;
}

// Times are read in slices so that a huge announced count only costs memory
// for the bytes that are really there.
constexpr uint32_t kSliceEntries = 16384;

} // namespace

void appendRecord(QByteArray &out, const DecodesRecord &record)
{
    // The field order fixes the offsets decode() reads: id at 0, baud at 4, frequency at 8 and
    // count at 16.
    appendU32(out, record.id);
    appendU32(out, record.baud);
    appendF64(out, record.frequency);
    appendU32(out, static_cast<uint32_t>(record.timestamps.size()));
    for (uint32_t t : record.timestamps)
        appendU32(out, t);
}

QByteArray encode(const std::vector<DecodesRecord> &records)
{
    QByteArray out;
    appendU32(out, static_cast<uint32_t>(records.size()));
    for (const DecodesRecord &r : records)
        appendRecord(out, r);
    return out;
}

ReadResult decode(QIODevice &in)
{
    ReadResult result;
    // Sized for an entry header. The 4-byte file header uses the same buffer.
    char head[kEntryHeaderBytes];
    if (!readExactly(in, head, kHeaderBytes)) {
        result.cutShort = true;
        return result;
    }
    result.declared = qFromBigEndian<uint32_t>(head);

    std::vector<char> slice;
    for (uint32_t e = 0; e < result.declared; ++e) {
        if (!readExactly(in, head, kEntryHeaderBytes)) {
            result.cutShort = true;
            return result;
        }
        DecodesRecord r;
        r.id = qFromBigEndian<uint32_t>(head);
        r.baud = qFromBigEndian<uint32_t>(head + 4);
        const uint64_t bits = qFromBigEndian<uint64_t>(head + 8);
        std::memcpy(&r.frequency, &bits, sizeof bits);
        const uint32_t count = qFromBigEndian<uint32_t>(head + 16);
        // Reserves memory only on a random-access device that still holds count × 4 bytes. The
        // qint64 cast keeps count × 4 from overflowing even at the largest u32 count.
        if (!in.isSequential() && qint64(count) * 4 <= in.size() - in.pos())
            r.timestamps.reserve(count); // the bytes are there: one allocation

        // Slices hold at most 16384 times (65536 bytes). For example, a count of 40000 is read as
        // 16384, 16384 and 7232.
        for (uint32_t left = count; left > 0;) {
            const uint32_t n = std::min(left, kSliceEntries);
            slice.resize(std::size_t(n) * 4);
            if (!readExactly(in, slice.data(), qint64(n) * 4)) {
                result.cutShort = true; // the entry is incomplete: it is not kept
                return result;
            }
            for (uint32_t k = 0; k < n; ++k)
                r.timestamps.push_back(qFromBigEndian<uint32_t>(slice.data() + 4 * k));
            left -= n;
        }
        result.records.push_back(std::move(r));
    }
    char extra;
    // Complete only if no further byte can be read. Trailing bytes leave complete false while
    // cutShort stays false.
    result.complete = in.read(&extra, 1) <= 0;
    return result;
}

ReadResult decode(const QByteArray &bytes)
{
    // QBuffer needs a non-const QByteArray, hence the local copy.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return decode(buffer);
}

} // namespace DecodeFile
