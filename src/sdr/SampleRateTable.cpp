#include "sdr/SampleRateTable.h"

#include "model/TextNumber.h"
#include "sdr/AscpCodec.h"

#include <QLocale>

#include <initializer_list>

namespace SampleRateTable {

namespace {
bool sameName(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

QStringList texts(std::initializer_list<double> rates)
{
    QStringList out;
    for (double hz : rates)
        out << rateText(hz);
    return out;
}
} // namespace

bool isAfeDri(const QString &name) { return sameName(name, "AFEDRI-SDR") || sameName(name, "AFE822x-SDR"); }

bool isSdr14Family(const QString &name) { return sameName(name, "SDR-14") || sameName(name, "SDR-IQ"); }

QStringList rowsFor(const QString &name, std::int64_t afeDriClockHz)
{
    QStringList rows;
    if (isSdr14Family(name)) {
        rows = texts({kCommonRateHz});
    } else if (sameName(name, "SDR-IP")) {
        rows = texts({62500, 125000, 250000, 615384.6153846154, 2000000});
    } else if (sameName(name, "NetSDR")) {
        rows = texts({62500, 125000, 250000, 625000, 2000000});
    } else if (isAfeDri(name)) {
        // A rate of 0 (no clock known) is no rate to offer.
        for (std::int64_t requested : {80000, 108500, 125000, 250000, 500000})
            if (const std::int64_t hz = ascp::computeAfeDriSampleRate(afeDriClockHz, requested); hz > 0)
                rows << QString::number(hz);
    }
    rows << rateText(kCommonRateHz);
    return rows;
}

// As a listener reads a rate: whole Hz, and at most three decimals where the rate has a
// fraction ("55555.556"). Run reads only the whole-Hz part back, and the settings keep the
// row's place in the list, never its text.
QString rateText(double hz)
{
    QString text = QLocale::c().toString(hz, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QStringList sdrPlayRows() { return {QString::number(kSdrPlayRateHz)}; }

int rowToSelect(std::int64_t savedIndex, int rowCount)
{
    if (rowCount <= 0)
        return -1;
    return savedIndex >= 0 && savedIndex < rowCount ? int(savedIndex) : 0;
}

std::int64_t wholeHz(const QString &rowText) { return TextNumber::leadingInteger(rowText); }

QString clockMHzText(std::int64_t clockHz) { return QLocale::c().toString(double(clockHz) / 1000000.0, 'g', 15); }

} // namespace SampleRateTable
