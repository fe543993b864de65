// DecodeFile: the codec of the decodes file (".dec"), the program's record of
// which stations were logged and when.  The layout lives here and nowhere else:
//
//   u32 numRecords, then numRecords entries back to back, nothing after:
//     u32 id | u32 baud | f64 frequency (kHz) | u32 count | count x u32 Unix time
//
// every number big-endian, no magic, version or checksum.  The frequency is
// the station table's 32-bit float widened exactly, so an entry written from
// the table compares equal with it when read back.
//
// Plain functions, any thread.  Reading never trusts the counts: it takes
// what the bytes actually hold, grows its buffers only as data arrives (never
// more than the rest of the file can fill) and drops an entry cut short.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

class QIODevice;

struct DecodesRecord {
    uint32_t id = 0;
    uint32_t baud = 0;
    double frequency = 0.0;           // kHz
    std::vector<uint32_t> timestamps; // Unix seconds; their number is the entry's count

    bool operator==(const DecodesRecord &o) const
    {
        return id == o.id && baud == o.baud && frequency == o.frequency && timestamps == o.timestamps;
    }
};

namespace DecodeFile {

constexpr int kHeaderBytes = 4;
constexpr int kEntryHeaderBytes = 20;

// Appends one entry (20 + 4 x count bytes).
void appendRecord(QByteArray &out, const DecodesRecord &record);
// numRecords followed by every entry, in the order given.
QByteArray encode(const std::vector<DecodesRecord> &records);

struct ReadResult {
    std::vector<DecodesRecord> records; // every entry read completely, in file order
    uint32_t declared = 0;              // numRecords as the file states it
    bool complete = false;              // all declared entries read and nothing after them
    bool cutShort = false;              // the bytes ended before the declared entries did
};

// Reads a decodes file from the device's current position to its end.
ReadResult decode(QIODevice &in);
ReadResult decode(const QByteArray &bytes);

} // namespace DecodeFile
