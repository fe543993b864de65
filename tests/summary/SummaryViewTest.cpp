// The summary list on screen (offscreen platform): the model updates in place,
// the selection stays on its row number, a header click sorts at once and
// turns the direction round, and the painted colours: bands while sorted by
// kHz, blue text except on rows that just rose.  (A picture of a filled
// summary: tests/screenshots, summary-screenshot.)
#include "SummaryFixture.h"

#include "summary/StationSummaryModel.h"
#include "summary/StationSummaryView.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace {

using V = QVector<int64_t>;

class SummaryViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view.setSources([this] { return &t.table; }, [this] { return settings; });
        view.resize(960, 434);
    }

    QString cell(int row, int column) const { return view.model()->index(row, column).data().toString(); }

    // The most common colour in a cell, ignoring the text's own pixels.
    static QColor background(const QImage &img, const QRect &r) { return img.pixelColor(r.left() + 2, r.top() + 2); }

    QRect cellRect(int row, int column) const
    {
        return view.visualRect(view.model()->index(row, column)).translated(view.viewport()->pos());
    }

    static bool hasColour(const QImage &img, const QRect &r, QColor c)
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixelColor(x, y) == c)
                    return true;
        return false;
    }

    TestTable t;
    SummarySettings settings{1, 45.0, -70.0};
    StationSummaryView view;
};

TEST_F(SummaryViewTest, RefreshUpdatesInPlaceAndKeepsTheSelectedRowNumber)
{
    for (int i = 0; i < 921; ++i)
        t.add({.kHz = 283.5 + (i % 84) * 0.5, .id = i, .count = 1 + i});
    view.show();
    view.updateStationSummary();
    ASSERT_EQ(view.model()->rowCount(), 921);
    // The numbers (Count to Deg) line up on the right, the texts after them on the left.
    for (int c = 0; c < 15; ++c) {
        const auto shown = view.model()->index(0, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        EXPECT_EQ(shown & Qt::AlignHorizontal_Mask, c <= 11 ? Qt::AlignRight : Qt::AlignLeft) << c;
    }
    QApplication::processEvents();
    // With the scroll bar shown the columns still fill the list exactly.
    ASSERT_TRUE(view.verticalScrollBar()->isVisible());
    int total = 0;
    for (int c = 0; c < 15; ++c)
        total += view.isColumnHidden(c) ? 0 : view.columnWidth(c);
    EXPECT_EQ(total, view.viewport()->width());

    QSignalSpy resets(view.model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(view.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(view.model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(view.model(), &QAbstractItemModel::dataChanged);

    view.selectRow(1);
    const QString before = cell(1, 12);
    view.updateStationSummary(); // nothing rose: only the marks of the first refresh change
    EXPECT_EQ(changed.count(), 1);
    t.table.setCount(0, 5000); // station 0 moves from the first row to the last
    view.updateStationSummary();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(view.selectedRow(), 1);
    EXPECT_NE(cell(1, 12), before); // the same row number, now another station
    EXPECT_EQ(cell(920, 12), "0");

    // Cleared counts take rows away at the end; a selection beyond goes.
    view.selectRow(920);
    for (int i = 0; i < 900; ++i)
        t.table.setCount(i, 0);
    view.updateStationSummary();
    EXPECT_EQ(view.model()->rowCount(), 21);
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(view.selectedRow(), -1);
}

TEST_F(SummaryViewTest, HeaderClickSortsAtOnceAndTurnsRound)
{
    t.add({.kHz = 290.5, .count = 3});
    t.add({.kHz = 287.0, .count = 1});
    t.add({.kHz = 287.0, .count = 2});
    view.show();
    view.updateStationSummary();
    EXPECT_EQ(view.summary().stationDisplayArray, (V{1, 2, 0}));

    QHeaderView *h = view.horizontalHeader();
    const auto click = [&](int column) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 10, h->height() / 2));
    };
    click(4);
    EXPECT_EQ(view.summary().columnToSortBy, 4);
    EXPECT_EQ(view.summary().stationDisplayArray, (V{1, 2, 0}));
    EXPECT_EQ(cell(0, 4), "287.0");
    click(4);
    EXPECT_EQ(view.summary().columnSortDirection, -1);
    EXPECT_EQ(view.summary().stationDisplayArray, (V{0, 2, 1}));
    EXPECT_EQ(h->sortIndicatorSection(), 4);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    click(0);
    EXPECT_EQ(view.summary().columnSortDirection, 0);
    EXPECT_EQ(view.summary().stationDisplayArray, (V{1, 2, 0}));
    EXPECT_TRUE(view.isColumnHidden(12));
    EXPECT_TRUE(view.isColumnHidden(14));
}

// City and Country share the room the fixed columns leave by their texts.
TEST(SummaryColumnShare, SplitFollowsTheTexts)
{
    struct Case {
        const char *what;
        int rest;
        std::vector<int> city, country;
        std::pair<int, int> expected;
    } cases[] = {
        {"nothing listed: 9 to 5", 238, {}, {}, {153, 85}},
        {"all fit: each its widest, the rest 9 to 5", 300, {50, 100}, {60, 120}, {151, 149}},
        // Short cities, long country names: City gives up its spare room.
        {"country cut on every row while City has room", 238, {50, 90, 95, 100, 110}, {60, 120, 125, 125, 130},
         {110, 128}},
        // One name too long for any split: the others fit, it is cut.
        {"one text cannot fit", 238, {50, 90, 110}, {60, 120, 128, 330}, {110, 128}},
        {"long cities, short countries", 238, {50, 170, 180, 190}, {60, 40, 45}, {178, 60}},
        {"both too long: 9 to 5", 238, {50, 160, 200}, {60, 100, 300}, {153, 85}},
        {"no room", 0, {50}, {60}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StationSummaryView::shareRest(c.rest, c.city, c.country), c.expected);
    }
}

// In the list: the columns take the split of the shown texts, and a text
// still cut shows whole in its tooltip.
TEST_F(SummaryViewTest, CountryColumnTakesTheRoomCityDoesNotNeed)
{
    t.add({.kHz = 287.0, .city = "Hoek van Holland", .country = "Kingdom of the Netherlands", .count = 2});
    t.add({.kHz = 290.5, .city = "Dziwnow", .country = "Federal Republic of Germany", .count = 2});
    t.add({.kHz = 291.0, .city = "Nash Point", .country = "United Kingdom of Great Britain and Northern Ireland",
           .count = 2});
    view.show();
    view.updateStationSummary();
    QApplication::processEvents();
    // At the list's own width the three country names cannot all fit: City
    // keeps what its widest name needs and Country has the rest, more than
    // its 5 in 14.
    const QFontMetrics fm = view.fontMetrics();
    const int city = view.columnWidth(6), country = view.columnWidth(7);
    EXPECT_GT(city, fm.horizontalAdvance("Hoek van Holland"));
    EXPECT_GT(country, (city + country) * 5 / 14);
    int total = 0;
    for (int c = 0; c < 15; ++c)
        total += view.isColumnHidden(c) ? 0 : view.columnWidth(c);
    EXPECT_EQ(total, view.viewport()->width());

    auto at = [&](const QString &text, int column) {
        for (int r = 0; r < view.model()->rowCount(); ++r)
            if (cell(r, column).startsWith(text))
                return view.model()->index(r, column);
        return QModelIndex();
    };
    const QModelIndex longest = at("United Kingdom", 7);
    ASSERT_TRUE(longest.isValid());
    EXPECT_GT(longest.data().toString().size(), 40);
    EXPECT_EQ(view.cutText(longest), longest.data().toString());
    EXPECT_EQ(view.cutText(at("Hoek van Holland", 6)), QString());

    // Wider, every name fits whole.
    view.resize(1300, 434);
    QApplication::processEvents();
    EXPECT_GE(view.columnWidth(7), fm.horizontalAdvance(longest.data().toString()));
    EXPECT_EQ(view.cutText(longest), QString());
    EXPECT_EQ(view.cutText(at("Federal Republic of Germany", 7)), QString());
}

TEST_F(SummaryViewTest, BandsAndTextColours)
{
    t.add({.kHz = 287.0, .city = "WWWWWWWW", .count = 2});
    t.add({.kHz = 290.5, .city = "WWWWWWWW", .count = 2});
    t.add({.kHz = 287.0, .city = "WWWWWWWW", .count = 2});
    t.add({.kHz = 287.25, .city = "WWWWWWWW", .count = 2});
    t.add({.kHz = 293.0, .city = "WWWWWWWW", .count = 2});
    view.show();
    view.updateStationSummary(); // all rose: default text colour
    view.sortByColumn(4);        // a refresh without a rise: all blue
    t.table.setCount(1, 3);
    view.updateStationSummary(); // station 1 rose
    ASSERT_EQ(view.summary().stationDisplayArray, (V{0, 2, 3, 1, 4}));

    const QImage img = view.grab().toImage();
    const QColor grey(175, 175, 175), white(255, 255, 255), black(0, 0, 0), blue(0, 0, 255);
    EXPECT_EQ(background(img, cellRect(0, 0)), grey);
    EXPECT_EQ(background(img, cellRect(1, 6)), grey);
    EXPECT_EQ(background(img, cellRect(2, 0)), black); // 287.25 shows 287.3: no band
    // 287.25 is a frequency of its own in the list, so 290.5 is the third band.
    EXPECT_EQ(background(img, cellRect(3, 0)), grey);
    EXPECT_TRUE(hasColour(img, cellRect(0, 6), blue));
    EXPECT_EQ(background(img, cellRect(4, 0)), white);
    EXPECT_FALSE(hasColour(img, cellRect(3, 6), blue)); // the row that rose

    view.sortByColumn(6);
    const QImage plain = view.grab().toImage();
    EXPECT_EQ(background(plain, cellRect(0, 0)), view.palette().color(QPalette::Base));
}

} // namespace
