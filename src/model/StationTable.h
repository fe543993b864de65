// StationTable: typed access to the station table block that the
// application shares with libbeaconcore (layout in beaconcore.h): the
// catalogue written by the station-list loaders and the decode statistics
// (count, maxCount, lastTimestamp) that the library keeps up to date.
//
// The session owns the run's table (built at start-up); the object holds a
// counted reference to its StationTableMemory.  Used on the UI thread while the library writes
// the three statistics fields from its own threads: those fields, and
// numStations, are read and written as single 32-bit atomic accesses.  An
// index outside 0..920 reads 0 and writes nothing; texts are cut to 49 bytes
// so that nothing ever reaches outside the block.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

// The zero-filled 140000-byte block itself.  It never moves: its address is
// handed to the library, and once handed over (libraryAddress()) it stays
// allocated until the program ends.
class StationTableMemory {
public:
    static constexpr int kBytes = 140000; // sizeof(StationTableBlock), checked where the layout is read
    static std::shared_ptr<StationTableMemory> create();

    unsigned char *data() { return reinterpret_cast<unsigned char *>(m_words.get()); }
    const unsigned char *data() const { return reinterpret_cast<const unsigned char *>(m_words.get()); }

private:
    StationTableMemory();
    std::unique_ptr<uint64_t[]> m_words; // 8-byte aligned, so every 32-bit field is aligned
};

class StationTable {
public:
    static constexpr int64_t kMaxRecords = 921;
    static constexpr int kTextField = 50; // bytes, the last of them always a NUL

    StationTable() = default;
    virtual ~StationTable() = default;

    // Properties
    std::shared_ptr<StationTableMemory> memoryBlock; // none until setMemoryBlock

    int64_t numStations() const;
    void setNumStations(int64_t n);

    // The block's address for set_station_list; keeps the block alive until
    // the program ends, because the library holds on to the address.
    void *libraryAddress();

    virtual void setMemoryBlock(std::shared_ptr<StationTableMemory> block);
    virtual void setFrequency(int64_t index, double kHz);
    virtual double getFrequency(int64_t index) const;
    virtual int64_t getID(int64_t index) const;
    virtual void setID(int64_t index, int64_t id);
    virtual void setRefID1(int64_t index, int64_t id);
    virtual int64_t getRefID1(int64_t index) const;
    virtual int64_t getRefID2(int64_t index) const;
    virtual void setRefID2(int64_t index, int64_t id);
    virtual void setBaud(int64_t index, double baud);
    virtual double getBaud(int64_t index) const;
    virtual void setCity(int64_t index, const QByteArray &text);
    virtual QByteArray getCity(int64_t index) const;
    virtual void setCountry(int64_t index, const QByteArray &text);
    virtual QByteArray getCountry(int64_t index) const;
    virtual void setLat(int64_t index, double degrees);
    virtual void setLon(int64_t index, double degrees);
    virtual double getLon(int64_t index) const;
    virtual double getLat(int64_t index) const;
    virtual int64_t getCount(int64_t index) const;
    virtual void setCount(int64_t index, int64_t count);
    virtual int64_t getMaxCount(int64_t index) const;
    virtual void setMaxCount(int64_t index, int64_t maxCount);
    // lastTimestamp as seconds since 1904-01-01 (Unix seconds + kSecondsFrom1904To1970).
    virtual double getLastTimestamp(int64_t index) const;

private:
    unsigned char *field(int64_t index, int offset) const; // null when out of reach
    uint32_t load(int64_t index, int offset) const;
    void store(int64_t index, int offset, uint32_t v);
    void setFloat(int64_t index, int offset, double v);
    double getFloat(int64_t index, int offset) const;
    void setText(int64_t index, int offset, const QByteArray &text);
    QByteArray getText(int64_t index, int offset) const;
};
