// The Edit menu's standard editing items after the user leaves a menu with
// Escape: the menu bar keeps the keys, and the text field that had the focus
// keeps its selection, so that Cut, Copy and Delete stay enabled and act on
// it.  The menu is opened as a user opens it, by its access key (Alt+E) or by
// going to its title, and closed by Escape; then a second Escape leaves the
// bar and gives the keys back to the field.
#include "ui/MainMenuBar.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

namespace {

using testsupport::waitFor;

// The text of a field and its selection, whatever kind of field it is.
struct Field {
    QWidget *widget;
    std::function<QString()> text;
    std::function<QString()> selected;
    std::function<void()> selectFirstWord; // "Cape"
};

Field lineEdit(QWidget *parent)
{
    auto e = new QLineEdit(QStringLiteral("Cape Henlopen"), parent);
    return {e, [e] { return e->text(); }, [e] { return e->selectedText(); }, [e] { e->setSelection(0, 4); }};
}

Field plainTextEdit(QWidget *parent)
{
    auto e = new QPlainTextEdit(QStringLiteral("Cape Henlopen"), parent);
    return {e, [e] { return e->toPlainText(); }, [e] { return e->textCursor().selectedText(); },
            [e] {
                QTextCursor c(e->document());
                c.setPosition(4, QTextCursor::KeepAnchor);
                e->setTextCursor(c);
            }};
}

bool enabled(const char *item) { return MainMenuBar::instance().item(QString::fromLatin1(item))->isEnabled(); }

// Where the keys were when a wait gave up: the active window, the focus and
// the open menu, each by its class.
std::string keysAt()
{
    const auto name = [](const QWidget *w) { return w ? std::string(w->metaObject()->className()) : std::string("none"); };
    return "active window " + name(QApplication::activeWindow()) + ", focus " + name(QApplication::focusWidget())
           + ", open menu " + name(QApplication::activePopupWidget());
}

TEST(MenuBarEdit, AFieldKeepsItsSelectionWhenEscapeClosesAMenu)
{
    MainMenuBar &bar = MainMenuBar::instance();
    QMenu *editMenu = bar.menu(QStringLiteral("EditMenu"));
    ASSERT_NE(editMenu, nullptr);

    struct Case {
        const char *name;
        Field (*makeField)(QWidget *);
        bool byAccessKey; // Alt+E; else the user goes to the menu's title
    };
    const Case cases[] = {
        {"line edit, Alt+E", lineEdit, true},
        {"line edit, menu title", lineEdit, false},
        {"plain text edit, Alt+E", plainTextEdit, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<QMainWindow>();
        bar.installOn(window.get());
        const Field field = c.makeField(window.get());
        window->setCentralWidget(field.widget);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); })) << keysAt();
        field.widget->setFocus();
        field.selectFirstWord();
        ASSERT_EQ(field.selected(), QStringLiteral("Cape"));

        if (c.byAccessKey)
            QTest::keyClick(field.widget, Qt::Key_E, Qt::AltModifier);
        else
            window->menuBar()->setActiveAction(editMenu->menuAction());
        ASSERT_TRUE(waitFor([&] { return editMenu->isVisible(); })) << keysAt();
        EXPECT_EQ(QApplication::activePopupWidget(), editMenu);
        QTest::keyClick(editMenu, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !editMenu->isVisible(); })) << keysAt();
        // The bar holds the keys now, as after a user's Escape.
        ASSERT_EQ(QApplication::focusWidget(), window->menuBar());

        EXPECT_EQ(field.selected(), QStringLiteral("Cape"));
        bar.refresh();
        for (const char *item : {"EditCut", "EditCopy", "EditClear", "EditPaste", "EditSelectAll"})
            EXPECT_TRUE(enabled(item)) << item;

        // A second Escape leaves the bar: the field has the keys and its selection.
        QTest::keyClick(window->menuBar(), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == field.widget; })) << keysAt();
        EXPECT_EQ(field.selected(), QStringLiteral("Cape"));

        // Back in the menus by Escape once more, the items act on the kept selection.
        if (c.byAccessKey)
            QTest::keyClick(field.widget, Qt::Key_E, Qt::AltModifier);
        else
            window->menuBar()->setActiveAction(editMenu->menuAction());
        ASSERT_TRUE(waitFor([&] { return editMenu->isVisible(); })) << keysAt();
        QTest::keyClick(editMenu, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !editMenu->isVisible(); })) << keysAt();
        QApplication::clipboard()->clear();
        EXPECT_TRUE(bar.choose(QStringLiteral("EditCopy")));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Cape"));
        EXPECT_EQ(field.text(), QStringLiteral("Cape Henlopen"));
        EXPECT_TRUE(bar.choose(QStringLiteral("EditClear")));
        EXPECT_EQ(field.text(), QStringLiteral(" Henlopen"));

        // Cut on a selection kept the same way.
        field.widget->setFocus();
        field.selectFirstWord(); // " Hen"
        window->menuBar()->setActiveAction(editMenu->menuAction());
        ASSERT_TRUE(waitFor([&] { return editMenu->isVisible(); })) << keysAt();
        QTest::keyClick(editMenu, Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return !editMenu->isVisible(); })) << keysAt();
        EXPECT_TRUE(bar.choose(QStringLiteral("EditCut")));
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" Hen"));
        EXPECT_EQ(field.text(), QStringLiteral("lopen"));
        window->close();
    }
}

} // namespace
