#include "stations/IgnoreWindow.h"

#include "app/AppObject.h"
#include "ui/MainMenuBar.h"
#include "stations/IgnoreWindowText.h"

#include <QCloseEvent>
#include <QPlainTextEdit>

namespace {
IgnoreWindow *g_ignore = nullptr;
} // namespace

IgnoreWindow *IgnoreWindow::instance()
{
    if (!g_ignore)
        g_ignore = new IgnoreWindow;
    return g_ignore;
}

IgnoreWindow *IgnoreWindow::existing() { return g_ignore; }

IgnoreWindow *IgnoreWindow::showWindow()
{
    IgnoreWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

IgnoreWindow::IgnoreWindow()
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("IgnoreWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    Event_Open();
}

IgnoreWindow::~IgnoreWindow()
{
    if (g_ignore == this)
        g_ignore = nullptr;
}

void IgnoreWindow::Layout()
{
    MainMenuBar::instance().installOn(this);
    setWindowTitle(QStringLiteral("Stations To Ignore"));
    setMinimumSize(64, 64);
}

void IgnoreWindow::CreateControls()
{
    // The text area is the whole content, so it fills the window at every size.
    TextArea1 = new QPlainTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setTabChangesFocus(true);
    TextArea1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(TextArea1);
    resize(600, 400 + (menuWidget() ? menuWidget()->sizeHint().height() : 0));
}

void IgnoreWindow::Event_Open()
{
    TextArea1->setPlainText(AppObject::exists() ? IgnoreWindowText::textForEntries(App().prefsIgnoreStations)
                                                : QString());
}

bool IgnoreWindow::Event_CancelClose()
{
    if (AppObject::exists())
        App().prefsIgnoreStations = IgnoreWindowText::entriesFromText(TextArea1->toPlainText());
    return false;
}

void IgnoreWindow::closeEvent(QCloseEvent *event)
{
    if (Event_CancelClose())
        event->ignore();
    else
        event->accept();
}
