/*
 * Runs the ignore-list editor as one instance at a time. showWindow builds it through the
 * SingleWindow registry, and the constructor loads the stored entries into the text area. On
 * close, closeEvent writes the text back into the context's settings, and the window is then
 * deleted. The destructor removes it from the registry, so the next showWindow creates a fresh
 * window over the current settings.
 */
#include "stations/IgnoreWindow.h"

#include "model/PreferencesRecord.h"
#include "stations/IgnoreWindowText.h"
#include "ui/MainMenuBar.h"
#include "ui/SingleWindow.h"
#include "ui/WindowFlags.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

namespace {
SingleWindow<IgnoreWindow> s_ignore;
} // namespace

IgnoreWindow *IgnoreWindow::existing() { return s_ignore.existing(); }

IgnoreWindow *IgnoreWindow::showWindow(const AppContext &ctx)
{
    return s_ignore.show([&ctx] { return new IgnoreWindow(ctx); });
}

IgnoreWindow::IgnoreWindow(const AppContext &ctx) : QMainWindow(nullptr, kWindowFrame), m_ctx(ctx)
{
    setObjectName(QStringLiteral("IgnoreWindow"));
    // Deleting on close runs the destructor, which forgets this instance.
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    createControls();
    // onOpen fills entriesText, so it must come after createControls.
    onOpen();
}

IgnoreWindow::~IgnoreWindow() { s_ignore.forget(this); }

void IgnoreWindow::buildLayout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Stations To Ignore"));
    setMinimumSize(64, 64);
}

void IgnoreWindow::createControls()
{
    // The text area is the whole content, so it fills the window at every size.
    entriesText = new QPlainTextEdit(this);
    entriesText->setObjectName(QStringLiteral("entriesText"));
    entriesText->setTabChangesFocus(true);
    entriesText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    entriesText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    entriesText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(entriesText);
    // The menu bar's height is added so that the text area itself gets the 600 by 400 pixels.
    resize(600, 400 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));
}

void IgnoreWindow::onOpen()
{
    entriesText->setPlainText(IgnoreWindowText::textForEntries(m_ctx.prefs.ignoreStations));
}

bool IgnoreWindow::onCancelClose()
{
    m_ctx.prefs.ignoreStations = IgnoreWindowText::entriesFromText(entriesText->toPlainText());
    return false;
}

void IgnoreWindow::closeEvent(QCloseEvent *event)
{
    // onCancelClose always returns false, so every close is accepted once the text is stored.
    if (onCancelClose())
        event->ignore();
    else
        event->accept();
}
