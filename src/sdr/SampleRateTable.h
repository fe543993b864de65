#pragma once
// The sample-rate rows the SDR Interface window offers for a receiver model, as the user sees
// them and as Run reads them back (the whole-Hz part of the row text). Model names compare
// without regard to letter case; an unknown name, an SDRplay device's included, gets only the
// common last row. Pure values; any thread.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace SampleRateTable {

// The 55555.5… Hz row that ends every list (the SDR-14/SDR-IQ AD6620 rate).
constexpr double kCommonRateHz = 55555.555555583334;
// The single row an SDRplay receiver gets.
constexpr std::int64_t kSdrPlayRateHz = 62500;

// True for the two AFEDRI models, whose list waits for the sample clock.
bool isAfeDri(const QString &interfaceName);
// True for SDR-14 and SDR-IQ, whose rate is fixed by the AD6620 load.
bool isSdr14Family(const QString &interfaceName);

// Row texts for the model; afeDriClockHz is used only for the AFEDRI models, which get no
// row of their own while it is 0 (a clock that could not be read).
QStringList rowsFor(const QString &interfaceName, std::int64_t afeDriClockHz);
// A rate as its row shows it: whole Hz, and at most three decimals where the rate has a
// fraction ("55555.556").
QString rateText(double hz);
// The single SDRplay row.
QStringList sdrPlayRows();

// The row to select after a list of rowCount rows was built, for the saved index: the saved
// row when it exists, otherwise the first row (-1 for an empty list).
int rowToSelect(std::int64_t savedIndex, int rowCount);

// The whole-Hz rate of a row text (0 for an empty or non-numeric text).
std::int64_t wholeHz(const QString &rowText);

// "80" for 80000000 Hz: the clock in MHz without trailing zeros.
QString clockMHzText(std::int64_t clockHz);

} // namespace SampleRateTable
