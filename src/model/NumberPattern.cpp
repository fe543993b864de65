#include "model/NumberPattern.h"

#include <cmath>

namespace NumberPattern {

QString format(double value, QStringView pattern)
{
    if (!std::isfinite(value))
        return QString::number(value);

    // Read the pattern: digits always written before the point, grouping,
    // and the count of decimals with how many of them are always written.
    int minIntegerDigits = 0;
    bool grouping = false;
    int decimals = 0;
    int minDecimals = 0;
    bool inFraction = false;
    for (QChar c : pattern) {
        if (c == u'.') {
            inFraction = true;
        } else if (c == u',') {
            if (!inFraction)
                grouping = true;
        } else if (c == u'0' || c == u'#') {
            if (inFraction) {
                ++decimals;
                if (c == u'0')
                    minDecimals = decimals; // every digit up to a '0' is written
            } else if (c == u'0') {
                ++minIntegerDigits;
            }
        }
    }

    const double scaled = std::round(std::fabs(value) * std::pow(10.0, decimals));
    QString digits = QString::number(scaled, 'f', 0);
    if (digits.size() < decimals + 1)
        digits = QString(decimals + 1 - digits.size(), u'0') + digits;

    QString integerPart = digits.left(digits.size() - decimals);
    QString fraction = digits.right(decimals);

    const bool isZero = scaled == 0.0;

    // Integer digits: the significant ones, at least as many as the zeros ask.
    int lead = 0;
    while (lead < integerPart.size() - 1 && integerPart.at(lead) == u'0')
        ++lead;
    integerPart.remove(0, lead);
    if (integerPart.size() < minIntegerDigits)
        integerPart.prepend(QString(minIntegerDigits - integerPart.size(), u'0'));

    if (grouping) {
        for (int at = integerPart.size() - 3; at > 0; at -= 3)
            integerPart.insert(at, u',');
    }

    // Decimals: trailing zeros under '#' are dropped.
    int keep = fraction.size();
    while (keep > minDecimals && fraction.at(keep - 1) == u'0')
        --keep;
    fraction.truncate(keep);

    QString out;
    if (value < 0.0 && !isZero)
        out += u'-';
    out += integerPart;
    if (!fraction.isEmpty()) {
        out += u'.';
        out += fraction;
    }
    return out;
}

} // namespace NumberPattern
