// The ignore list between the settings and the text of its window: what an
// opening shows, what a closing stores, and the round trips between them.
#include "stations/IgnoreWindowText.h"

#include <gtest/gtest.h>

namespace {

using IgnoreWindowText::entriesFromText;
using IgnoreWindowText::textForEntries;
using L = QStringList;

TEST(IgnoreWindowText, OpeningShowsEntriesOfTwoOrMoreCharactersEachEndedByALineEnding)
{
    struct Case {
        L entries;
        QString text;
    };
    const Case cases[] = {
        {{"abc", "de", "f"}, "abc\nde\n"},
        {{}, ""},
        {{"", "x", ""}, ""},
        {{"port ", " Hook", "port "}, "port \n Hook\nport \n"},
        {{QString::fromUtf8("\xF0\x9F\x93\xA1"), QString::fromUtf8("\xC3\xA9t")}, QString::fromUtf8("\xC3\xA9t\n")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(textForEntries(c.entries), c.text) << c.entries.join('|').toStdString();
}

TEST(IgnoreWindowText, ClosingStoresEveryPieceUnchanged)
{
    struct Case {
        QString text;
        L entries;
    };
    const Case cases[] = {
        {"abc\nde\n", {"abc", "de", ""}},
        {"port \nx\nport \n\nlast", {"port ", "x", "port ", "", "last"}},
        {"  Sandy Hook  ", {"  Sandy Hook  "}},
        {"", {""}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(entriesFromText(c.text), c.entries) << c.text.toStdString();
}

TEST(IgnoreWindowText, ShortEntriesLastOneRoundAndEmptyOnesDoNotPileUp)
{
    // The user types a one-character line: stored at this closing ...
    L stored = entriesFromText("abc\nf\n");
    EXPECT_EQ(stored, L({"abc", "f", ""}));
    // ... not shown at the next opening, so gone after the closing that follows.
    stored = entriesFromText(textForEntries(stored));
    EXPECT_EQ(stored, L({"abc", ""}));
    for (int k = 0; k < 3; ++k)
        stored = entriesFromText(textForEntries(stored));
    EXPECT_EQ(stored, L({"abc", ""}));
}

} // namespace
