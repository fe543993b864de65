// fixedWidth pads and cuts by characters, never by bytes or UTF-16 units.
#include "model/FixedWidth.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

// One row of the table: the text, the width asked for (signed, so zero and negative widths can be
// given) and the exact result expected.
struct Case {
    const char *name;
    QString text;
    int64_t width;
    QString expected;
};

TEST(fixedWidth, PadsAndCutsByCharacters)
{
    const QString city40 = QStringLiteral("Abcdefghij Klmnopqrst Uvwxyzabcd Efghijkl");
    const QString accented = QStringLiteral("Ålesund Skarbøvik"); // 17 characters, 19 bytes in UTF-8
    // Five characters in six UTF-16 units, the middle one lying outside the basic plane and stored
    // as a surrogate pair; a width of 3 therefore expects left(4), and a width of 6 expects one
    // blank.
    const QString astral = QStringLiteral("ab") + QString::fromUcs4(U"\U0001D11E") + QStringLiteral("cd");
    const Case cases[] = {
        {"heading", QStringLiteral("Count"), 9, QStringLiteral("Count    ")},
        {"empty", QString(), 3, QStringLiteral("   ")},
        {"exact", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"long city cut", city40, 31, city40.left(31)},
        {"width 0", QStringLiteral("abc"), 0, QString()},
        {"negative width", QStringLiteral("abc"), -4, QString()},
        {"wider than one blank block", QStringLiteral("x"), 300, QStringLiteral("x") + QString(299, QLatin1Char(' '))},
        {"accented padded like plain", accented, 20, accented + QStringLiteral("   ")},
        {"accented cut", accented, 2, QStringLiteral("Ål")},
        {"pair kept whole when padding", astral, 6, astral + QStringLiteral(" ")},
        {"pair kept whole when cut", astral, 3, astral.left(4)},
        {"cut before the pair", astral, 2, QStringLiteral("ab")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = fixedWidth(c.text, c.width);
        EXPECT_EQ(out, c.expected);
        // The width is counted in code points and clamped at zero, so the width -4 case expects an
        // empty result.
        EXPECT_EQ(out.toUcs4().size(), std::max<int64_t>(0, c.width));
    }
}

} // namespace
