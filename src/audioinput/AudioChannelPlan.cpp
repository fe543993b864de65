/*
 * Lists the 0.5 or 1 kHz beacon channels strictly inside a USB passband and writes kHz values
 * without trailing zeros. For example, tuned 283.5 with bandwidth 3 and step 1 gives 284, 285 and
 * 286.
 */
#include "audioinput/AudioChannelPlan.h"

#include <cmath>

namespace AudioChannelPlan {

QList<double> channels(double tunedKHz, double bandwidthKHz, double stepKHz)
{
    QList<double> out;
    // A zero, negative or NaN step returns an empty list, so the loop below can never run forever.
    if (!(stepKHz > 0.0))
        return out;
    // 283 and the steps of 0.5 or 1 are exact in binary, so is every sum.
    for (double g = 283.0; g <= 325.0; g += stepKHz)
        if (tunedKHz < g && g < tunedKHz + bandwidthKHz)
            out.append(g);
    return out;
}

QString kHzText(double kHz)
{
    if (!std::isfinite(kHz))
        return QStringLiteral("0");
    // 284.5 becomes "284.500000" and is trimmed to "284.5"; 7100 has no point, so its zeros are
    // kept.
    QString text = QString::number(kHz, 'f', 6);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    // -0.0, and small negatives such as -0.0000001, trim to "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

} // namespace AudioChannelPlan
