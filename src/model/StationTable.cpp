/*
 * Reads and writes station records at fixed byte offsets inside a shared block. The block's layout
 * comes from the library's StationTableBlock and is checked at compile time against the header's
 * constants. Every getter and setter goes through field, which turns an index and an offset into a
 * pointer or null. From there, load and store make single relaxed 32-bit atomic accesses, while
 * setText and getText handle the two text fields. Floats are stored as their 32-bit pattern, and
 * blocks given to the library are pinned in a process-wide list so they are never freed.
 */
#include "model/StationTable.h"
#include "model/Epoch.h"

#include "beaconcore.h"

#include <cstddef>
#include <cstring>
#include <mutex>
#include <vector>

namespace {
// The layout is the library's (beaconcore.h, where it is pinned).
constexpr int kHeader = int(offsetof(StationTableBlock, records));
// Byte offsets within one record; each record starts at kHeader + index * kRecord.
constexpr int kRecord = int(sizeof(StationRecord));
constexpr int kFrequency = int(offsetof(StationRecord, frequency));
constexpr int kId = int(offsetof(StationRecord, id));
constexpr int kRefId1 = int(offsetof(StationRecord, refID1));
constexpr int kRefId2 = int(offsetof(StationRecord, refID2));
constexpr int kBaud = int(offsetof(StationRecord, baud));
constexpr int kCity = int(offsetof(StationRecord, city));
constexpr int kCountry = int(offsetof(StationRecord, country));
constexpr int kLat = int(offsetof(StationRecord, lat));
constexpr int kLon = int(offsetof(StationRecord, lon));
constexpr int kCount = int(offsetof(StationRecord, count));
constexpr int kMaxCount = int(offsetof(StationRecord, maxCount));
constexpr int kLastTimestamp = int(offsetof(StationRecord, lastTimestamp));
// These checks fail the build if the header's constants drift from the library's layout.
static_assert(sizeof(StationRecord::city) == StationTable::kTextField
                  && sizeof(StationRecord::country) == StationTable::kTextField,
              "text fields as the library has them");
static_assert(StationTableMemory::kBytes == sizeof(StationTableBlock), "the block is the library's table");
static_assert(StationTable::kMaxRecords == BEACONCORE_MAX_STATIONS, "as many records as the library's table");

std::mutex g_pinnedMutex;
std::vector<std::shared_ptr<StationTableMemory>> &pinned()
{
    // Allocated once and never freed, so the list and the blocks it holds outlive static
    // destruction at program end.
    static auto *blocks = new std::vector<std::shared_ptr<StationTableMemory>>; // never freed
    return *blocks;
}
} // namespace

// The trailing () zero-fills the 17500 words (140000 bytes), and uint64_t storage gives 8-byte
// alignment.
StationTableMemory::StationTableMemory() : m_words(new uint64_t[kBytes / 8]()) {}

std::shared_ptr<StationTableMemory> StationTableMemory::create()
{
    // The constructor is private, so the shared_ptr is built from new here.
    return std::shared_ptr<StationTableMemory>(new StationTableMemory);
}

int64_t StationTable::numStations() const
{
    if (!memoryBlock)
        return 0;
    // numStations is the block's first 32-bit word, read as signed.
    return int32_t(__atomic_load_n(reinterpret_cast<const uint32_t *>(memoryBlock->data()), __ATOMIC_RELAXED));
}

void StationTable::setNumStations(int64_t n)
{
    if (memoryBlock)
        __atomic_store_n(reinterpret_cast<uint32_t *>(memoryBlock->data()), uint32_t(n), __ATOMIC_RELAXED);
}

void *StationTable::libraryAddress()
{
    if (!memoryBlock)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_pinnedMutex);
    auto &list = pinned();
    // A block is pinned only once, however many times its address is asked for.
    bool known = false;
    for (const auto &b : list)
        known = known || b == memoryBlock;
    if (!known)
        list.push_back(memoryBlock);
    return memoryBlock->data();
}

void StationTable::setMemoryBlock(std::shared_ptr<StationTableMemory> block) { memoryBlock = std::move(block); }

unsigned char *StationTable::field(int64_t index, int offset) const
{
    // Only the index is checked here. Each offset passed in is one of the constants above, so for
    // an index in 0..920 the pointer stays inside its record.
    if (!memoryBlock || index < 0 || index >= kMaxRecords)
        return nullptr;
    return memoryBlock->data() + kHeader + index * kRecord + offset;
}

uint32_t StationTable::load(int64_t index, int offset) const
{
    const unsigned char *p = field(index, offset);
    return p ? __atomic_load_n(reinterpret_cast<const uint32_t *>(p), __ATOMIC_RELAXED) : 0;
}

void StationTable::store(int64_t index, int offset, uint32_t v)
{
    if (unsigned char *p = field(index, offset))
        __atomic_store_n(reinterpret_cast<uint32_t *>(p), v, __ATOMIC_RELAXED);
}

void StationTable::setFloat(int64_t index, int offset, double v)
{
    // Narrowed to float first, so for example 7000.1 kHz comes back as the nearest float,
    // 7000.10009765625.
    const float f = float(v);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    store(index, offset, bits);
}

double StationTable::getFloat(int64_t index, int offset) const
{
    const uint32_t bits = load(index, offset);
    float f;
    std::memcpy(&f, &bits, 4);
    return double(f);
}

void StationTable::setText(int64_t index, int offset, const QByteArray &text)
{
    unsigned char *p = field(index, offset);
    if (!p)
        return;
    qsizetype n = text.size();
    // Example: a 60-byte text is cut to 49 bytes. If byte 49 continues a two-byte character that
    // starts at byte 48, n backs up to 48 so the whole character is dropped.
    if (n > kTextField - 1) {
        n = kTextField - 1;
        // Cut before a UTF-8 continuation byte rather than inside a character.
        while (n > 0 && (uchar(text[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(p, text.constData(), size_t(n));
    // The NUL goes at n, at most byte 49, the field's last.
    p[n] = 0;
}

QByteArray StationTable::getText(int64_t index, int offset) const
{
    const unsigned char *p = field(index, offset);
    if (!p)
        return QByteArray();
    const void *nul = std::memchr(p, 0, kTextField);
    // Without a NUL in the 50 bytes, all 50 are returned.
    const qsizetype n = nul ? static_cast<const unsigned char *>(nul) - p : kTextField;
    return QByteArray(reinterpret_cast<const char *>(p), n);
}

void StationTable::setFrequency(int64_t index, double kHz) { setFloat(index, kFrequency, kHz); }
double StationTable::getFrequency(int64_t index) const { return getFloat(index, kFrequency); }
// IDs are read as signed 32-bit values, counts below as unsigned.
int64_t StationTable::getID(int64_t index) const { return int32_t(load(index, kId)); }
void StationTable::setID(int64_t index, int64_t id) { store(index, kId, uint32_t(id)); }
void StationTable::setRefID1(int64_t index, int64_t id) { store(index, kRefId1, uint32_t(id)); }
int64_t StationTable::getRefID1(int64_t index) const { return int32_t(load(index, kRefId1)); }
int64_t StationTable::getRefID2(int64_t index) const { return int32_t(load(index, kRefId2)); }
void StationTable::setRefID2(int64_t index, int64_t id) { store(index, kRefId2, uint32_t(id)); }
void StationTable::setBaud(int64_t index, double baud) { setFloat(index, kBaud, baud); }
double StationTable::getBaud(int64_t index) const { return getFloat(index, kBaud); }
void StationTable::setCity(int64_t index, const QByteArray &text) { setText(index, kCity, text); }
QByteArray StationTable::getCity(int64_t index) const { return getText(index, kCity); }
void StationTable::setCountry(int64_t index, const QByteArray &text) { setText(index, kCountry, text); }
QByteArray StationTable::getCountry(int64_t index) const { return getText(index, kCountry); }
void StationTable::setLat(int64_t index, double degrees) { setFloat(index, kLat, degrees); }
void StationTable::setLon(int64_t index, double degrees) { setFloat(index, kLon, degrees); }
double StationTable::getLon(int64_t index) const { return getFloat(index, kLon); }
double StationTable::getLat(int64_t index) const { return getFloat(index, kLat); }
int64_t StationTable::getCount(int64_t index) const { return int64_t(load(index, kCount)); }
void StationTable::setCount(int64_t index, int64_t count) { store(index, kCount, uint32_t(count)); }
int64_t StationTable::getMaxCount(int64_t index) const { return int64_t(load(index, kMaxCount)); }
void StationTable::setMaxCount(int64_t index, int64_t maxCount) { store(index, kMaxCount, uint32_t(maxCount)); }

double StationTable::getLastTimestamp(int64_t index) const
{
    // An index out of reach gives 0.0; a stored 0 gives exactly kSecondsFrom1904To1970, the value
    // the summary shows as never heard.
    if (!field(index, kLastTimestamp))
        return 0.0;
    return double(load(index, kLastTimestamp)) + double(kSecondsFrom1904To1970);
}
