// Rate rows per receiver model, the saved row, the AFEDRI clock text, and the watchdog's
// comparison: plain values, no sockets or windows.
#include "sdr/AscpCodec.h"
#include "sdr/SampleRateTable.h"
#include "sdr/SdrWatchdog.h"

#include <gtest/gtest.h>

namespace {

// Model names match regardless of case ("sdr-iq", "NETSDR"). A trailing space, an empty name or an
// unknown model gets only the common row.
TEST(SampleRateTable, RowsPerModelAndTheWholeHzRunReads)
{
    const QString common = QStringLiteral("55555.556");
    struct Case {
        const char *name;
        QStringList rows;
    };
    const Case cases[] = {
        {"SDR-14", {common, common}},
        {"sdr-iq", {common, common}},
        {"SDR-IP", {"62500", "125000", "250000", "615384.615", "2000000", common}},
        {"NETSDR", {"62500", "125000", "250000", "625000", "2000000", common}},
        {"SDRplay (simulated)", {common}},
        {"", {common}},
        {"NetSDR ", {common}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(SampleRateTable::rowsFor(QString::fromLatin1(k.name), 80000000), k.rows) << k.name;

    // wholeHz truncates the fraction, so "55555.556" gives 55555, and empty text gives 0.
    EXPECT_EQ(SampleRateTable::wholeHz(common), 55555);
    EXPECT_EQ(SampleRateTable::wholeHz(QStringLiteral("615384.615")), 615384);
    EXPECT_EQ(SampleRateTable::wholeHz(QString()), 0);
    EXPECT_EQ(SampleRateTable::sdrPlayRows(), QStringList{"62500"});
}

TEST(SampleRateTable, RatesReadAsAListenerReadsThemAndKeepTheirWholeHz)
{
    const struct {
        double hz;
        const char *text;
    } cases[] = {
        {SampleRateTable::kCommonRateHz, "55555.556"},
        {615384.6153846154, "615384.615"},
        {62500, "62500"},
        {2000000, "2000000"},
        {125000.0004, "125000"}, // a fraction too small to show is no fraction
        {48000.5, "48000.5"},
        {0.25, "0.25"},
    };
    // The shown text must also truncate back to the same whole Hz. For example, 615384.615...
    // shows as "615384.615" and reads back as 615384, which is what Run uses.
    for (const auto &k : cases) {
        EXPECT_EQ(SampleRateTable::rateText(k.hz), QString::fromLatin1(k.text)) << k.hz;
        EXPECT_EQ(SampleRateTable::wholeHz(SampleRateTable::rateText(k.hz)), std::int64_t(k.hz)) << "what Run reads";
    }
}

TEST(SampleRateTable, AfeDriRowsComeFromTheClock)
{
    // AFEDRI rows are computed from the reported clock, not listed. Matching ignores case, but
    // "AFEDRI-SDR2" is not one.
    for (const char *name : {"AFEDRI-SDR", "afedri-sdr", "AFE822x-SDR"}) {
        EXPECT_TRUE(SampleRateTable::isAfeDri(QString::fromLatin1(name))) << name;
        const QStringList rows = SampleRateTable::rowsFor(QString::fromLatin1(name), 80000000);
        ASSERT_EQ(rows.size(), 6);
        EXPECT_EQ(rows[0], QString::number(ascp::computeAfeDriSampleRate(80000000, 80000)));
        EXPECT_EQ(rows[4], QString::number(ascp::computeAfeDriSampleRate(80000000, 500000)));
    }
    EXPECT_FALSE(SampleRateTable::isAfeDri(QStringLiteral("AFEDRI-SDR2")));
    // Trailing zeros are trimmed: 76800000 gives "76.8", and 66666667 keeps six decimals.
    EXPECT_EQ(SampleRateTable::clockMHzText(80000000), "80");
    EXPECT_EQ(SampleRateTable::clockMHzText(76800000), "76.8");
    EXPECT_EQ(SampleRateTable::clockMHzText(66666667), "66.666667");
}

TEST(SampleRateTable, SavedRowOutOfRangeSelectsTheFirst)
{
    // A saved row inside [0, count) is kept, any other falls back to 0, and with no rows -1 means
    // none.
    EXPECT_EQ(SampleRateTable::rowToSelect(3, 6), 3);
    EXPECT_EQ(SampleRateTable::rowToSelect(5, 6), 5);
    EXPECT_EQ(SampleRateTable::rowToSelect(6, 6), 0);
    EXPECT_EQ(SampleRateTable::rowToSelect(-1, 2), 0);
    EXPECT_EQ(SampleRateTable::rowToSelect(0, 0), -1);
}

TEST(SdrWatchdog, TripsOnlyWhenNothingChangedSinceTheLastCheck)
{
    // check returns true when the spectrum equals the one from the previous check. The first call
    // compares against zeros.
    SdrWatchdog dog;
    SdrWatchdog::Spectrum s{};
    EXPECT_TRUE(dog.check(s)) << "an all-zero spectrum equals the zeros of the opening";
    s[1023] = 1;
    EXPECT_FALSE(dog.check(s)) << "one bin differs";
    EXPECT_TRUE(dog.check(s));
    // Setting only the top bit of bin 0 still counts as a change.
    s[0] = 0x80000000u;
    EXPECT_FALSE(dog.check(s));
}

} // namespace
