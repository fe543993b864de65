// The count statistics file: which items of the folder count, the date of a
// decodes file, the line format byte for byte, and the command's refusals.
#include "decodes/CountStatistics.h"

#include "ScopedPrompts.h"
#include "TempAppFolders.h"
#include "decodes/DecodeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <limits>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

constexpr uint32_t k20210301 = 1614556800u; // 2021-03-01 00:00:00 UTC
constexpr uint32_t kDay = 86400u;

DecodesRecord rec(uint32_t id, uint32_t baud, double kHz, std::vector<uint32_t> times)
{
    DecodesRecord r;
    r.id = id;
    r.baud = baud;
    r.frequency = kHz;
    r.timestamps = std::move(times);
    return r;
}

class CountStatisticsTest : public ::testing::Test {
protected:
    testsupport::TempAppFolders folders;
    QString saved() const { return QDir(folders.appFolder()).filePath(QStringLiteral("saved")); }
    QString output() const { return QDir(folders.appFolder()).filePath(QStringLiteral("count_statistics.txt")); }
    void writeDecodes(const QString &name, const std::vector<DecodesRecord> &records)
    {
        writeFile(QDir(saved()).filePath(name), DecodeFile::encode(records));
    }
};

} // namespace

TEST(CountStatisticsText, FrequencyInPlainFormAtSevenDigits)
{
    const struct {
        double kHz;
        const char *text;
    } cases[] = {
        {305.0, "305"},
        {287.5, "287.5"},
        {double(287.3f), "287.3"}, // the table's float widened: 287.29998779...
        {double(313.0f), "313"},
        {0.0, "0"},
        {12345678.0, "12345680"}, // no exponent even far out of the band
        {0.00001234, "0.00001234"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CountStatistics::frequencyText(c.kHz), QLatin1String(c.text)) << c.kHz;
}

TEST(CountStatisticsText, DecodesFileNamesAnyCaseOnlyAtTheEnd)
{
    for (const char *yes : {"a.dec", "B.DEC", "c.Dec", ".dec", "x.y.dEc"})
        EXPECT_TRUE(CountStatistics::isDecodeFileName(QLatin1String(yes))) << yes;
    for (const char *no : {"a.dec.bak", "adec", "a.decx", "a", "a.de"})
        EXPECT_FALSE(CountStatistics::isDecodeFileName(QLatin1String(no))) << no;
}

TEST(CountStatisticsText, FileDateIsTheEarliestTimeOfTheWholeFile)
{
    // Every entry carries the date of the earliest time anywhere in the file,
    // an entry whose own times are all later included; an entry without
    // times still gives a line and does not move the date.
    const QByteArray spread = DecodeFile::encode({
        rec(12, 200, 305.0, {k20210301 + 2 * kDay, k20210301 + 3 * kDay}),
        rec(7, 100, 287.5, {k20210301 + kDay - 1, k20210301 + 5 * kDay}),
        rec(9, 200, double(287.3f), {}),
    });
    EXPECT_EQ(CountStatistics::linesForDecodes(spread), QByteArray("2021-03-01\t12\t305\t200\t2\n"
                                                                   "2021-03-01\t7\t287.5\t100\t2\n"
                                                                   "2021-03-01\t9\t287.3\t200\t0\n"));

    // Unix time 0 is 1970-01-01; times at or after 2^31 - 1 never lower the
    // date, so a file of only such times (or none at all) is dated 2038-01-19.
    EXPECT_EQ(CountStatistics::linesForDecodes(DecodeFile::encode({rec(1, 100, 300.0, {5000, 0})})),
              QByteArray("1970-01-01\t1\t300\t100\t2\n"));
    EXPECT_EQ(CountStatistics::linesForDecodes(
                  DecodeFile::encode({rec(1, 100, 300.0, {0x7FFFFFFFu, 0xFFFFFFFFu}), rec(2, 100, 301.0, {})})),
              QByteArray("2038-01-19\t1\t300\t100\t2\n2038-01-19\t2\t301\t100\t0\n"));
    EXPECT_EQ(CountStatistics::linesForDecodes(DecodeFile::encode({})), QByteArray());
}

TEST(CountStatisticsText, CutShortFileKeepsItsCompleteEntriesWithoutHugeAllocation)
{
    QByteArray bytes = DecodeFile::encode({rec(3, 100, 310.0, {k20210301 + 100}), rec(4, 200, 311.0, {k20210301})});
    // Announce a further entry of 4 billion times and end the file at once.
    bytes[3] = 3;
    DecodeFile::appendRecord(bytes, rec(5, 100, 312.0, {}));
    bytes[bytes.size() - 4] = char(0xFF);
    bytes[bytes.size() - 3] = char(0xFF);
    bytes[bytes.size() - 2] = char(0xFF);
    bytes[bytes.size() - 1] = char(0xFF);
    bytes.append(QByteArray(6, '\0'));
    EXPECT_EQ(CountStatistics::linesForDecodes(bytes),
              QByteArray("2021-03-01\t3\t310\t100\t1\n2021-03-01\t4\t311\t200\t1\n"));
}

TEST_F(CountStatisticsTest, FolderGivesOneGroupOfLinesPerDecodesFileByName)
{
    ASSERT_TRUE(QDir().mkpath(QDir(saved()).filePath(QStringLiteral("sub.dec"))));
    writeDecodes(QStringLiteral("b_second.DEC"), {rec(20, 200, 295.5, {k20210301 + 10})});
    writeDecodes(QStringLiteral("a_first.dec"),
                 {rec(10, 100, 305.0, {k20210301 + kDay + 50, k20210301 + kDay}), rec(11, 200, 287.5, {})});
    writeDecodes(QStringLiteral("c_third.Dec"), {rec(30, 100, 300.0, {k20210301 + 60})}); // same day as b
    writeDecodes(QStringLiteral("d_empty.dec"), {});
    // Not decodes files: never read even though their content is one.
    writeDecodes(QStringLiteral("e.dec.bak"), {rec(99, 100, 300.0, {1})});
    writeDecodes(QStringLiteral("f_noext"), {rec(99, 100, 300.0, {1})});
    writeDecodes(QStringLiteral("sub.dec/inner.dec"), {rec(99, 100, 300.0, {1})});
    writeFile(output(), "old content that must go\n");

    ASSERT_TRUE(CountStatistics::countDecodesForAllFilesInDirectory(saved(), output()));
    const QByteArray expected("2021-03-02\t10\t305\t100\t2\n"
                              "2021-03-02\t11\t287.5\t200\t0\n"
                              "2021-03-01\t20\t295.5\t200\t1\n"
                              "2021-03-01\t30\t300\t100\t1\n");
    EXPECT_EQ(readFile(output()), expected);

    // A second count over the unchanged folder gives the same bytes.
    ASSERT_TRUE(CountStatistics::countDecodesForAllFilesInDirectory(saved(), output()));
    EXPECT_EQ(readFile(output()), expected);
}

TEST_F(CountStatisticsTest, CommandRefusesAMissingSavedFolderAndEmptiesForAnEmptyOne)
{
    testsupport::ScopedPrompts<> scoped;
    writeFile(output(), "kept\n");

    CountStatistics::countDecodesInDirectory(scoped.prompts); // nothing called "saved"
    writeFile(saved(), "a file, not a folder");
    CountStatistics::countDecodesInDirectory(scoped.prompts);
    EXPECT_EQ(scoped.prompts.messages, QStringList({"not a directory", "not a directory"}));
    EXPECT_EQ(readFile(output()), QByteArray("kept\n"));

    ASSERT_TRUE(QFile::remove(saved()));
    ASSERT_TRUE(QDir().mkpath(saved()));
    writeFile(QDir(saved()).filePath(QStringLiteral("notes.txt")), "hello");
    CountStatistics::countDecodesInDirectory(scoped.prompts);
    EXPECT_EQ(scoped.prompts.messages.size(), 2);
    EXPECT_EQ(readFile(output()), QByteArray());

    writeDecodes(QStringLiteral("x.dec"), {rec(1, 100, 300.0, {k20210301})});
    CountStatistics::countDecodesInDirectory(scoped.prompts);
    EXPECT_EQ(readFile(output()), QByteArray("2021-03-01\t1\t300\t100\t1\n"));
}

TEST_F(CountStatisticsTest, UnwritableOutputOrMissingArgumentsWriteNothing)
{
    ASSERT_TRUE(QDir().mkpath(saved()));
    writeDecodes(QStringLiteral("x.dec"), {rec(1, 100, 300.0, {k20210301})});
    const QString inMissingFolder = QDir(folders.path()).filePath(QStringLiteral("no/such/out.txt"));
    EXPECT_FALSE(CountStatistics::countDecodesForAllFilesInDirectory(saved(), inMissingFolder));
    EXPECT_FALSE(QFile::exists(inMissingFolder));
    EXPECT_FALSE(CountStatistics::countDecodesForAllFilesInDirectory(QString(), output()));
    EXPECT_FALSE(CountStatistics::countDecodesForAllFilesInDirectory(saved(), QString()));
    EXPECT_FALSE(QFile::exists(output()));
}
