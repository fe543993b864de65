// The window tests' layout check itself: it must fail on a control one pixel
// over its neighbour or over the edge, and only then; and the tab order it
// reads is the one Tab walks.
#include "ControlLayout.h"

#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Placed {
    const char *name;
    QRect at;
    bool hidden = false;
};

// Builds a 100 x 50 container that owns one plain child widget per Placed entry, so the children
// go when the returned pointer does. The container is never shown, so `hidden` relies on
// setHidden, which is the flag controlsFitWithoutOverlap reads through isHidden().
std::unique_ptr<QWidget> containerWith(const std::vector<Placed> &controls)
{
    auto container = std::make_unique<QWidget>();
    container->resize(100, 50);
    for (const Placed &p : controls) {
        auto *c = new QWidget(container.get());
        c->setObjectName(QString::fromLatin1(p.name));
        c->setGeometry(p.at);
        c->setHidden(p.hidden);
    }
    return container;
}

TEST(ControlLayout, FailsOnlyOnAControlOverItsNeighbourOrOverTheEdge)
{
    struct Case {
        const char *what;
        std::vector<Placed> controls;
        bool fits;
        const char *named; // a name the failure message must give
    };
    // Worked edges: in the neighbour case a covers x 0 to 50 (width 51) and b starts at 50, so
    // they share column 50 and the message names b. In the right-edge case 60 + 41 = 101 passes
    // the width of 100.
    const Case cases[] = {
        {"edge to edge, filling the container", {{"a", {0, 0, 50, 50}}, {"b", {50, 0, 50, 50}}}, true, ""},
        {"one pixel over the neighbour", {{"a", {0, 0, 51, 20}}, {"b", {50, 0, 50, 20}}}, false, "b at (50, 0)"},
        {"one pixel over the right edge", {{"a", {0, 0, 20, 20}}, {"wide", {60, 10, 41, 20}}}, false, "wide"},
        {"starting above the top", {{"high", {10, -1, 20, 20}}}, false, "high"},
        {"a hidden control is not shown", {{"a", {0, 0, 50, 50}}, {"b", {10, 10, 20, 20}, true}}, true, ""},
        {"no control at all", {}, false, "no control"},
    };
    for (const Case &c : cases) {
        const auto container = containerWith(c.controls);
        const ::testing::AssertionResult r = testsupport::controlsFitWithoutOverlap(container.get());
        EXPECT_EQ(bool(r), c.fits) << c.what << ": " << r.message();
        EXPECT_NE(std::string(r.message()).find(c.named), std::string::npos) << c.what << ": " << r.message();
    }
}

TEST(ControlLayout, TabOrderIsTheOrderTabWalksNotTheOrderOfCreation)
{
    QWidget window;
    auto *a = new QLineEdit(&window);
    auto *b = new QLineEdit(&window);
    auto *c = new QLineEdit(&window);
    auto *off = new QLineEdit(&window);
    a->setObjectName("a");
    b->setObjectName("b");
    c->setObjectName("c");
    off->setObjectName("off");
    off->setFocusPolicy(Qt::ClickFocus);
    // These two calls make Tab go a, c, b. `off` takes focus only by click, so the walk leaves it
    // out.
    QWidget::setTabOrder(a, c);
    QWidget::setTabOrder(c, b);
    EXPECT_EQ(testsupport::tabOrderFrom(a), QStringList({"a", "c", "b"}));
    // Starting from b, the chain wraps round to a and c and stops before b again.
    EXPECT_EQ(testsupport::tabOrderFrom(b), QStringList({"b", "a", "c"}));
}

} // namespace
