/*
 * Counts code points while walking UTF-16 units, cuts at the width, and pads with blanks when the
 * text is shorter.
 */
#include "model/FixedWidth.h"

QString fixedWidth(const QString &text, int64_t width)
{
    if (width <= 0)
        return QString();
    // Walk the text once, counting characters, and stop at the cut.
    int64_t characters = 0;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && characters < width) {
        // A valid surrogate pair advances two units but counts as one character. A lone surrogate
        // counts as one character by itself.
        const bool pair = text.at(pos).isHighSurrogate() && pos + 1 < size && text.at(pos + 1).isLowSurrogate();
        pos += pair ? 2 : 1;
        ++characters;
    }
    QString out = text.left(pos);
    // Reached only when the text ran out first. For example, "Oslo" at width 6 gets two blanks.
    if (characters < width)
        out.append(QString(qsizetype(width - characters), QLatin1Char(' ')));
    return out;
}
