// The decode-file commands against the real libbeaconcore: what a save
// writes, what a load puts back, the auto-save target's rules, entries that
// match no station, failed saves and damaged files.
#include "decodes/DecodesController.h"

#include "engine/BeaconCore.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/StationTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <vector>

// Readable failures: an entry as its fields.
void PrintTo(const DecodesRecord &r, std::ostream *os)
{
    *os << "{id " << r.id << ", baud " << r.baud << ", " << r.frequency << " kHz, times";
    for (uint32_t t : r.timestamps)
        *os << ' ' << t;
    *os << '}';
}

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text)); }

// Returns "<missing>" when the file cannot be opened, so a missing file never compares equal to
// expected bytes, not even to an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed ASSERT here returns from this helper only; the calling test goes on with whatever was
// written.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Prompts that also remember what the dialogs were asked to show.
class RecordingPrompts : public ScriptedPrompts {
public:
    // Records the dialog's title and suggested name, then leaves the answer to ScriptedPrompts, so
    // a test can both script and inspect each save dialog.
    QString saveFile(const QString &title, const QString &suggestedName, const QString &filter) override
    {
        saveTitles << title;
        suggestedNames << suggestedName;
        return ScriptedPrompts::saveFile(title, suggestedName, filter);
    }
    // Titles and filters pile up with each call, while openMultiple keeps only the latest call's
    // flag.
    QStringList openFiles(const QString &title, const QString &filter, bool multiple,
                          const QString &startAt = QString()) override
    {
        openTitles << title;
        openFilters << filter;
        openMultiple = multiple;
        return ScriptedPrompts::openFiles(title, filter, multiple, startAt);
    }
    QStringList saveTitles, suggestedNames, openTitles, openFilters;
    bool openMultiple = false;
};

// Answers the controller's host calls from plain fields, so a test can see afterwards what was
// cleared, selected or reported.
class Host : public DecodesHost {
public:
    StationTable *stationTable() override { return &stations; }
    void clearLastCounts() override { std::fill(lastCount.begin(), lastCount.end(), 0); }
    void clearUnids() override { unids = 0; }
    std::optional<int64_t> selectedStation() override { return selected; }
    void showAutoSaveProblem(const QString &problem) override { shownProblems << problem; }

    StationTable stations;
    QStringList shownProblems;
    // Starts as eight 5s, and unids starts at 3. A clear shows up as zeros, and a value left alone
    // stays 5 or 3.
    std::vector<int64_t> lastCount = std::vector<int64_t>(8, 5);
    int unids = 3;
    // Empty means no table row is selected.
    std::optional<int64_t> selected;
};

// One row as setTable takes it: id, baud rate and frequency in kHz.
struct Station {
    int64_t id;
    double baud;
    double kHz;
};

class Decodes : public ::testing::Test {
protected:
    // Installs the recording prompts globally before anything can ask, then fills a four-station
    // table. TearDown uninstalls them, so no later test sees this fixture's prompts.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Prompts::install(&prompts);
        setTable({{123, 200, 304.5}, {200, 100, 287.3}, {300, 100, 313.0}, {400, 200, 290.5}});
    }
    void TearDown() override { Prompts::install(nullptr); }

    // Rebuilds the table in a fresh memory block so no row of an earlier table remains. It then
    // points the library at that block and gives indices 0 to 7 empty time lists, so earlier
    // logging does not carry over into a new case.
    void setTable(const std::vector<Station> &list)
    {
        StationTable &t = host.stations;
        t.setMemoryBlock(StationTableMemory::create());
        for (std::size_t i = 0; i < list.size(); ++i) {
            t.setID(int64_t(i), list[i].id);
            t.setBaud(int64_t(i), list[i].baud);
            t.setFrequency(int64_t(i), list[i].kHz);
        }
        t.setNumStations(int64_t(list.size()));
        // The library reads the table from libraryAddress(), so it must be told again whenever the
        // block is replaced.
        core().set_station_list(t.libraryAddress());
        uint32_t none = 0;
        for (int i = 0; i < 8; ++i)
            core().set_timestamps_for_station(i, &none, 0);
    }

    static BeaconCore &core() { return BeaconCore::instance(); }
    // Binds the library under test; done before the controller is made,
    // since the controller keeps the binding it is given.
    static BeaconCore &boundLibrary()
    {
        // The path comes from the BEACONCORE_LIB macro and is set before instance() is asked for.
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_LIB));
        return BeaconCore::instance();
    }

    // Replaces a row's times in the library; the table's count for that row then reads the list's
    // length. For example, logging 3, none, 1 and 2 times gives counts 3, 0, 1 and 2.
    void log(int index, std::vector<uint32_t> times)
    {
        core().set_timestamps_for_station(index, times.data(), int32_t(times.size()));
    }

    // Reads at most 64 times and trims the vector to the number the library reports, so a row
    // holding more would show only 64.
    std::vector<uint32_t> times(int index)
    {
        std::vector<uint32_t> out(64, 0);
        out.resize(std::size_t(core().get_timestamps_for_station(index, out.data(), 64)));
        return out;
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    RecordingPrompts prompts;
    PreferencesRecord settings;
    Host host;
    // Members are built in declaration order, so library is bound here before decodes below is
    // constructed with it.
    BeaconCore &library = boundLibrary();
    DecodesController decodes{host, settings, library, prompts};
};

TEST_F(Decodes, SaveWritesTheTableByteForByte)
{
    // Nothing counted: only numRecords.
    ASSERT_TRUE(decodes.saveDecodes(path("empty.dec")));
    // With nothing counted, the file is only the 4-byte entry count, zero.
    EXPECT_EQ(readAll(path("empty.dec")).toHex(), QByteArray("00000000"));

    log(0, {1700000000u, 1700000060u});
    ASSERT_TRUE(decodes.saveDecodes(path("one.dec")));
    EXPECT_EQ(readAll(path("one.dec")).toHex(), QByteArray("00000001"
                                                           "0000007b"
                                                           "000000c8"
                                                           "4073080000000000"
                                                           "00000002"
                                                           "6553f100"
                                                           "6553f13c"));

    // 287.3 kHz is stored as the table's single-precision value.
    log(1, {1700000100u});
    ASSERT_TRUE(decodes.saveDecodes(path("two.dec")));
    const QByteArray two = readAll(path("two.dec"));
    // Two rows are counted: 4 bytes for the entry count, 20 + 2×4 = 28 for row 0 with two times,
    // and 20 + 4 = 24 for row 1 with one.
    ASSERT_EQ(two.size(), 4 + 28 + 24);
    EXPECT_EQ(two.left(4).toHex(), QByteArray("00000002"));
    // Row 1's entry starts at byte 32. Its frequency follows the 4-byte id and 4-byte baud, at 32
    // + 8.
    EXPECT_EQ(two.mid(32 + 8, 8).toHex(), QByteArray("4071f4ccc0000000"));
}

TEST_F(Decodes, SaveClearLoadRestoresCountsAndLoggingTimes)
{
    log(0, {1700000000u, 1700000060u, 1700000120u});
    log(2, {1700001000u});
    log(3, {1700002000u, 1700002001u});
    const std::vector<int64_t> countsBefore = {host.stations.getCount(0), host.stations.getCount(1),
                                               host.stations.getCount(2), host.stations.getCount(3)};
    ASSERT_EQ(countsBefore, (std::vector<int64_t>{3, 0, 1, 2}));
    const std::vector<std::vector<uint32_t>> timesBefore = {times(0), times(1), times(2), times(3)};

    prompts.saveAnswers.push_back(path("log.dec"));
    // The queued answer becomes the save path, and the manual save makes it the auto-save target.
    decodes.onFileSaveDecodes();
    EXPECT_EQ(decodes.saveFolderItem(), path("log.dec"));

    // Clearing counts also drops the auto-save target, the unids and every lastCount.
    decodes.onEditClearCounts();
    EXPECT_EQ(decodes.saveFolderItem(), QString());
    EXPECT_EQ(host.unids, 0);
    EXPECT_EQ(host.lastCount, std::vector<int64_t>(8, 0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.stations.getCount(i), 0) << i;
    EXPECT_TRUE(times(0).empty()) << "the library drops the times of a cleared count";

    // Loading twice leaves the file's times once, not twice.
    for (int round = 0; round < 2; ++round) {
        // Each round loads the same file. Times already present are not added again, so counts
        // match the saved ones instead of doubling.
        prompts.openAnswers.push_back({path("log.dec")});
        decodes.onFileLoadDecodes();
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.stations.getCount(i), countsBefore[std::size_t(i)]);
        EXPECT_EQ(times(i), timesBefore[std::size_t(i)]);
    }
    EXPECT_EQ(decodes.saveFolderItem(), path("log.dec"));
    // The loaded path is remembered in settings with native separators.
    EXPECT_EQ(settings.decodesDirectory, QDir::toNativeSeparators(path("log.dec")));
    EXPECT_EQ(prompts.openTitles.value(0), QStringLiteral("Select a decodes file"));
    EXPECT_EQ(prompts.openFilters.value(0), QStringLiteral("decodes (*.dec)"));
    EXPECT_TRUE(prompts.openMultiple);
    // The second load opens where the first one found its file.
    EXPECT_EQ(prompts.startFolders.value(1), dir.path());
}

TEST_F(Decodes, UnmatchedEntriesSurviveAutoSave)
{
    // The file names station 123 and two stations this table does not hold:
    // one gone from the list, one whose frequency changed.
    const std::vector<DecodesRecord> file = {{123, 200, 304.5, {1700000000u}},
                                             {999, 100, 301.0, {1600000000u, 1600000001u}},
                                             {300, 100, 312.0, {1650000000u}}};
    writeFile(path("mine.dec"), DecodeFile::encode(file));
    settings.autoSave = true;
    prompts.openAnswers.push_back({path("mine.dec")});
    // After the load the file becomes the auto-save target, so tryToAutoSave below writes back
    // into it.
    decodes.onFileLoadDecodes();
    // Station 123 matches row 0 and gets its one time.
    EXPECT_EQ(host.stations.getCount(0), 1);
    EXPECT_EQ(host.stations.getCount(2), 0) << "312 kHz is not 313 kHz";

    log(1, {1700000500u}); // a new decode, then the end of a recording
    // Writes the counted rows 0 and 1 first, then the two loaded entries that no row took,
    // unchanged. Row 3 has no times and is left out.
    decodes.tryToAutoSave();

    const DecodeFile::ReadResult saved = DecodeFile::decode(readAll(path("mine.dec")));
    ASSERT_TRUE(saved.complete);
    ASSERT_EQ(saved.records.size(), 4u);
    EXPECT_EQ(saved.records[0], file[0]);
    EXPECT_EQ(saved.records[1].id, 200u);
    EXPECT_EQ(saved.records[2], file[1]) << "table entries first, then the kept ones";
    EXPECT_EQ(saved.records[3], file[2]);

    // A second auto-save writes them once, not again.
    decodes.tryToAutoSave();
    // Kept entries are written once per save, not appended again: still 4 after a second
    // auto-save.
    EXPECT_EQ(DecodeFile::decode(readAll(path("mine.dec"))).records.size(), 4u);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(Decodes, MatchingTakesTheLastEqualStationThenTheTruncatedBaud)
{
    // Rows 0 and 1 are equal. Rows 2 and 3 share id 8 and frequency, but neither has baud 100
    // exactly. Rows 4 and 5 share id 9, and only row 5 is at exactly 100.
    setTable(
        {{7, 100, 300.0}, {7, 100, 300.0}, {8, 100.5, 301.0}, {8, 100.7, 301.0}, {9, 100.5, 302.0}, {9, 100, 302.0}});
    writeFile(path("m.dec"), DecodeFile::encode({{7, 100, 300.0, {1, 2}}, {8, 100, 301.0, {3}}, {9, 100, 302.0, {4}}}));
    // Entry 7 goes to row 1. Entry 8 goes to row 3, since 100.5 and 100.7 both truncate to 100.
    // Entry 9 goes to row 5. The other rows stay empty.
    ASSERT_TRUE(decodes.loadDecodes(path("m.dec")));
    EXPECT_EQ(times(0), std::vector<uint32_t>{});
    EXPECT_EQ(times(1), (std::vector<uint32_t>{1, 2})) << "the last of two equal stations";
    EXPECT_EQ(times(2), std::vector<uint32_t>{});
    EXPECT_EQ(times(3), std::vector<uint32_t>{3}) << "the last whose rate cut to an integer is the saved one";
    EXPECT_EQ(times(4), std::vector<uint32_t>{});
    EXPECT_EQ(times(5), std::vector<uint32_t>{4}) << "an equal rate goes before a truncated one";
    // All three entries found a row, so none is kept as unmatched.
    EXPECT_TRUE(decodes.unmatchedEntries(path("m.dec")).empty());
}

// A file is loaded into a library that holds nothing (the next night's
// start), saved back over itself, and loaded once more: no time is lost on
// the way, and the file written keeps each of them once.
TEST_F(Decodes, LoadSaveReloadKeepsEveryTime)
{
    // The frequency as single precision widened back, which is the form the saved entries carry.
    const double fractionKHz = double(float(310.0));
    // Each case gives the table, the file to load and the entries expected after saving back.
    // Merged times come out ascending, each once: {40, 50, 60} and {10, 50, 70} give {10, 40, 50,
    // 60, 70}.
    struct Case {
        const char *name;
        std::vector<Station> table;
        std::vector<DecodesRecord> file;
        std::vector<DecodesRecord> saved;
    } cases[] = {
        {"fractional baud",
         {{601, 200, 311.0}, {600, 100.5, 310.0}},
         {{600, 100, fractionKHz, {1700000000u, 1700000060u}}},
         {{600, 100, fractionKHz, {1700000000u, 1700000060u}}}},
        {"two entries of one station",
         {{481, 100, 304.0}},
         {{481, 100, 304.0, {10, 20, 30}}, {481, 100, 304.0, {40, 50, 60}}},
         {{481, 100, 304.0, {10, 20, 30, 40, 50, 60}}}},
        {"overlapping entries, out of order",
         {{481, 100, 304.0}, {482, 200, 305.0}},
         {{481, 100, 304.0, {40, 50, 60}}, {482, 200, 305.0, {7}}, {481, 100, 304.0, {10, 50, 70}}},
         {{481, 100, 304.0, {10, 40, 50, 60, 70}}, {482, 200, 305.0, {7}}}},
        {"a fractional station named twice beside an unknown one",
         {{600, 100.5, 310.0}},
         {{600, 100, fractionKHz, {5, 6}}, {999, 100, 300.0, {1}}, {600, 100, fractionKHz, {6, 9}}},
         {{600, 100, fractionKHz, {5, 6, 9}}, {999, 100, 300.0, {1}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("night.dec");
        // Empties the library's times, so the load starts from nothing.
        setTable(c.table);
        writeFile(file, DecodeFile::encode(c.file));
        ASSERT_TRUE(decodes.loadDecodes(file));
        ASSERT_TRUE(decodes.saveDecodes(file));
        EXPECT_EQ(DecodeFile::decode(readAll(file)).records, c.saved);

        // The second round starts empty again and loads the file just written, which must
        // reproduce itself.
        setTable(c.table);
        ASSERT_TRUE(decodes.loadDecodes(file));
        ASSERT_TRUE(decodes.saveDecodes(file));
        EXPECT_EQ(DecodeFile::decode(readAll(file)).records, c.saved) << "the second round";
        // Drops the auto-save target and the counts before the next case.
        decodes.onEditClearCounts();
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(Decodes, FractionalBaudStationStaysOneEntryOverLoadAndSaveRounds)
{
    // Row 0 has a fractional baud of 100.5, which its saved entry carries as 100.
    setTable({{8, 100.5, 301.0}, {9, 100, 302.0}});
    log(0, {1700000000u, 1700000060u});
    log(1, {1700000100u});
    settings.autoSave = true;
    prompts.saveAnswers.push_back(path("frac.dec"));
    // With autoSave on, this manual save also makes frac.dec the auto-save target.
    decodes.onFileSaveDecodes();
    const QByteArray first = readAll(path("frac.dec"));
    ASSERT_EQ(DecodeFile::decode(first).records.size(), 2u);

    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        prompts.openAnswers.push_back({path("frac.dec")});
        decodes.onFileLoadDecodes();
        // Each load must match the 100-baud entry back to row 0 rather than also keeping it as
        // unmatched; otherwise every auto-save would grow the file.
        decodes.tryToAutoSave();
        EXPECT_EQ(readAll(path("frac.dec")), first);
    }
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(Decodes, FileThatDoesNotLoadWholeIsLeftAsItIs)
{
    std::vector<DecodesRecord> five;
    for (uint32_t i = 0; i < 5; ++i)
        five.push_back({123, 200, 304.5, {1700000000u + i}});
    QByteArray damaged = DecodeFile::encode(five);
    // Each entry here has one time and takes 24 bytes. Entry 2 starts at 4 + 24, and its
    // big-endian timestamp count sits 16 further on. 0x7F in the count's high byte makes it over
    // two billion.
    damaged[4 + 24 + 16] = char(0x7F); // the count of entry 2 now runs far past the end
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *told;
    } cases[] = {
        {"one damaged byte in entry 2 of 5", damaged, "1 of its 5 entries could be read"},
        {"a text file", QByteArray("Station list, not decodes\n"), "is not a decodes file"},
        {"an empty file", QByteArray(), "is not a decodes file"},
        {"other bytes after the entries", DecodeFile::encode(five) + "x", "5 of its 5 entries"},
    };
    // Auto-save is on, so a kept target would let tryToAutoSave overwrite the picked file.
    settings.autoSave = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        decodes.onEditClearCounts();
        prompts.messages.clear();
        writeFile(path("picked.dec"), c.bytes);
        decodes.setSaveFolderItem(path("picked.dec")); // even the current target is given up
        prompts.openAnswers.push_back({path("picked.dec")});
        // The refused file does not become the target, the earlier target is dropped, and one
        // message box gives the reason.
        decodes.onFileLoadDecodes();
        EXPECT_EQ(decodes.saveFolderItem(), QString());
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_TRUE(prompts.messages[0].contains(QString::fromLatin1(c.told))) << prompts.messages[0].toStdString();
        EXPECT_TRUE(prompts.messages[0].contains(QStringLiteral("left as it is"))) << prompts.messages[0].toStdString();
        // Neither foreign nor empty bytes may be reported with a count read from them.
        EXPECT_FALSE(prompts.messages[0].contains(QStringLiteral("0 of its"))) << "no count read from foreign bytes";

        log(1, {1700000500u}); // a new decode, then the end of a recording
        decodes.tryToAutoSave();
        // With no target, the auto-save leaves the file's bytes as they were.
        EXPECT_EQ(readAll(path("picked.dec")), c.bytes);
    }
}

TEST_F(Decodes, AutoSaveTargetRules)
{
    log(0, {1700000000u});
    settings.autoSave = true;
    // Its folder is where the save dialog suggests Untitled.dec.
    settings.decodesDirectory = QDir::toNativeSeparators(path("old.dec")); // names the last loaded file

    // A cancelled save writes nothing and ends auto-saving.
    decodes.setSaveFolderItem(path("watched.dec"));
    // No save answer is queued, so this call is the cancelled save, and the earlier target is
    // dropped.
    decodes.onFileSaveDecodes();
    EXPECT_EQ(decodes.saveFolderItem(), QString());
    EXPECT_EQ(prompts.saveTitles.value(0), QStringLiteral("Select save decodes file"));
    EXPECT_EQ(prompts.suggestedNames.value(0), QDir(dir.path()).filePath(QStringLiteral("Untitled.dec")));
    decodes.tryToAutoSave();
    // Nothing is written to the dropped target.
    EXPECT_FALSE(QFile::exists(path("watched.dec")));

    // Auto-save off: never writes, whatever the target.
    decodes.setSaveFolderItem(path("auto.dec"));
    settings.autoSave = false;
    decodes.tryToAutoSave();
    EXPECT_FALSE(QFile::exists(path("auto.dec")));
    settings.autoSave = true;
    decodes.tryToAutoSave();
    // Once autoSave is back on, the same target is written.
    EXPECT_TRUE(QFile::exists(path("auto.dec")));

    // Two characters or fewer: the dialog opens where it likes.
    settings.decodesDirectory = QStringLiteral("/a");
    // "/a" has only two characters, so the suggestion is the bare Untitled.dec with no folder.
    decodes.onFileSaveDecodes();
    EXPECT_EQ(prompts.suggestedNames.value(1), QStringLiteral("Untitled.dec"));
}

TEST_F(Decodes, TargetCanLiveInTheWindowsProperty)
{
    QString windowProperty = path("watched.dec"); // set by the watched folder
    // Given a pointer to a QString, the controller keeps its target in that string. It starts from
    // the string's value, a save writes the chosen path into it, and clearing counts empties it.
    DecodesController shared(host, settings, core(), prompts, &windowProperty);
    EXPECT_EQ(shared.saveFolderItem(), path("watched.dec"));
    prompts.saveAnswers.push_back(path("chosen.dec"));
    shared.onFileSaveDecodes();
    EXPECT_EQ(windowProperty, path("chosen.dec"));
    shared.onEditClearCounts();
    EXPECT_EQ(windowProperty, QString());
}

TEST_F(Decodes, DeleteTimestampsZeroesTheSelectedStationOnly)
{
    log(0, {1});
    log(2, {2, 3});
    decodes.setSaveFolderItem(path("t.dec"));
    // With no row selected nothing is deleted, and the target stays.
    decodes.onEditDeleteTimestamps(); // no row selected
    EXPECT_EQ(host.stations.getCount(0), 1);
    EXPECT_EQ(host.stations.getCount(2), 2);

    host.selected = 2;
    // Only row 2 is zeroed. Unlike clearing counts, this leaves lastCount and the auto-save target
    // untouched.
    decodes.onEditDeleteTimestamps();
    EXPECT_EQ(host.stations.getCount(2), 0);
    EXPECT_EQ(host.stations.getCount(0), 1);
    EXPECT_EQ(host.lastCount, std::vector<int64_t>(8, 5));
    EXPECT_EQ(decodes.saveFolderItem(), path("t.dec"));
}

TEST_F(Decodes, DamagedFilesApplyOnlyCompleteEntries)
{
    // mid(4) strips the entry count, so each case can put its own count in front.
    const QByteArray good = DecodeFile::encode({{123, 200, 304.5, {1700000000u, 1700000060u}}}).mid(4);
    const QByteArray second = DecodeFile::encode({{200, 100, double(float(287.3)), {1, 2, 3}}}).mid(4);
    // count0 and count1 are what rows 0 and 1 must hold, since only fully read entries are
    // applied. A claim of FFFFFFFF entries still gives row 0 its two times, and a cut second entry
    // gives row 1 nothing. good.left(16) keeps id, baud and frequency ahead of a count of
    // FFFFFFFF.
    struct Case {
        const char *name;
        QByteArray bytes;
        int64_t count0, count1;
    } cases[] = {
        {"records FFFFFFFF", hex("FFFFFFFF") + good, 2, 0},
        {"second entry cut", hex("00000002") + good + second.left(second.size() - 1), 2, 0},
        {"timestamps FFFFFFFF", hex("00000001") + good.left(16) + hex("FFFFFFFF") + hex("0102"), 0, 0},
        {"foreign", QByteArray("GIF89a\x01\x00\x01\x00 not a decodes file at all"), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        decodes.onEditClearCounts();
        writeFile(path("bad.dec"), c.bytes);
        // Loads directly rather than through the menu command; only the counts are checked, not
        // the result.
        decodes.loadDecodes(path("bad.dec"));
        EXPECT_EQ(host.stations.getCount(0), c.count0);
        EXPECT_EQ(host.stations.getCount(1), c.count1);
    }
    // Unlike the menu load of a damaged file, this path shows no message box.
    EXPECT_TRUE(prompts.messages.isEmpty());
    // Runs the missing-file path last; its outcome is not checked.
    decodes.loadDecodes(path("no such file.dec")); // nothing happens
}

// Makes `folder` refuse new files in a way that holds for root too
// (immutable attribute); plain permissions otherwise.  False when neither works.
bool makeReadOnly(const QString &folder, bool readOnly)
{
    // Root passes permission checks, so plain permissions are used only for other users. Owner
    // read and execute without write keeps new files out.
    if (geteuid() != 0)
        return QFile::setPermissions(folder, readOnly ? QFile::ReadOwner | QFile::ExeOwner
                                                      : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // For root, the immutable flag is set on the directory itself through FS_IOC_GETFLAGS and
    // FS_IOC_SETFLAGS, changing only that bit of its existing flags.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = readOnly ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    // False when the directory cannot be opened or either ioctl fails.
    return ok;
}

TEST_F(Decodes, FailedSaveKeepsTheOldFileAndTellsTheUser)
{
    const QString folder = path("locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/log.dec");
    const QByteArray old = DecodeFile::encode({{5, 100, 300.0, {42}}});
    writeFile(target, old);
    if (!makeReadOnly(folder, true))
        GTEST_SKIP() << "cannot make a folder read-only here";
    // Undoes the lock when the test ends, even on an early return, so the temporary directory can
    // be removed; an immutable folder would block that.
    struct Unlock {
        QString f;
        ~Unlock() { makeReadOnly(f, false); }
    } unlock{folder};
    // If a probe file opens, the lock did not take hold and the test would prove nothing.
    if (QFile probe(folder + QStringLiteral("/probe")); probe.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "the folder still takes new files";

    log(0, {1700000000u});
    prompts.saveAnswers.push_back(target);
    decodes.onFileSaveDecodes();
    // The manual save fails, the old bytes stay, and one message box names the path with native
    // separators.
    EXPECT_EQ(readAll(target), old);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].contains(QDir::toNativeSeparators(target))) << prompts.messages[0].toStdString();

    // The same failure during auto-save: the old file again, and no box.
    settings.autoSave = true;
    // The failed manual save still made this path the auto-save target.
    EXPECT_EQ(decodes.saveFolderItem(), target);
    decodes.tryToAutoSave();
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("log.dec")});
}

TEST_F(Decodes, AutoSaveThatKeepsFailingIsShownUntilASaveSucceeds)
{
    const QString target = path("night.dec");
    // Writing to a path that is a directory fails with EISDIR, whose system text the shown problem
    // must contain.
    ASSERT_TRUE(QDir().mkpath(target)); // a folder in the file's place
    log(0, {1700000000u});
    settings.autoSave = true;
    decodes.setSaveFolderItem(target);

    // Two failing auto-saves report through the host once, not once each.
    decodes.tryToAutoSave();
    decodes.tryToAutoSave();
    ASSERT_EQ(host.shownProblems.size(), 1) << "shown once, and it stays";
    const QString problem = host.shownProblems[0];
    EXPECT_TRUE(problem.contains(QDir::toNativeSeparators(target))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QString::fromLocal8Bit(std::strerror(EISDIR)))) << problem.toStdString();
    EXPECT_EQ(decodes.autoSaveProblem(), problem);
    EXPECT_TRUE(prompts.messages.isEmpty()) << "auto-save never shows a box";

    ASSERT_TRUE(QDir().rmdir(target));
    decodes.tryToAutoSave();
    // The first success reports an empty problem, which clears what was shown.
    EXPECT_EQ(host.shownProblems, (QStringList{problem, QString()}));
    EXPECT_TRUE(decodes.autoSaveProblem().isEmpty());
    EXPECT_EQ(DecodeFile::decode(readAll(target)).records.size(), 1u);
}

TEST_F(Decodes, SaveThatRunsOutOfSpaceKeepsTheOldFile)
{
    // A file-size limit binds root too: the new file cannot be written in full.
    const QString target = path("full.dec");
    // The old file is the 4-byte encoding of an empty list.
    const QByteArray old = DecodeFile::encode({});
    writeFile(target, old);
    // Four rows of 20 times each need 4 + 4 × (20 + 80) = 404 bytes, well past the 64-byte limit
    // set below.
    for (int i = 0; i < 4; ++i)
        log(i, std::vector<uint32_t>(20, 1700000000u));

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    // Past the limit the kernel sends SIGXFSZ, which by default ends the process. Ignoring it
    // makes the write fail with an error instead.
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit small = before;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = decodes.saveDecodes(target, DecodesController::SaveKind::Manual);
    // The limit and the handler are restored right after the save, before any assertion can return
    // early.
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(saved);
    EXPECT_EQ(readAll(target).size(), old.size());
    EXPECT_EQ(readAll(target), old);
    // A manual save reports the failure in one message box.
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("full.dec")})
        << "no temporary file left behind";
}

} // namespace
