#include "app/HelpWindow.h"

#include "app/HelpText.h"

#include <QPalette>
#include <QTextEdit>

namespace {
HelpWindow *g_help = nullptr;
} // namespace

HelpWindow *HelpWindow::instance()
{
    if (!g_help)
        g_help = new HelpWindow;
    return g_help;
}

HelpWindow *HelpWindow::existing() { return g_help; }

HelpWindow *HelpWindow::showWindow()
{
    HelpWindow *w = instance();
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

HelpWindow::HelpWindow()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    Layout();
    CreateControls();
    Event_Open();
}

HelpWindow::~HelpWindow()
{
    if (g_help == this)
        g_help = nullptr;
}

void HelpWindow::Layout()
{
    setWindowTitle(QStringLiteral("Help"));
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
}

void HelpWindow::CreateControls()
{
    TextArea1 = new QTextEdit(this);
    TextArea1->setObjectName(QStringLiteral("TextArea1"));
    TextArea1->setAcceptRichText(true);
    TextArea1->setReadOnly(false);
    TextArea1->setTabChangesFocus(true);
    TextArea1->setLineWrapMode(QTextEdit::WidgetWidth);
    TextArea1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TextArea1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TextArea1->setFrameShape(QFrame::StyledPanel);

    // Black on white whatever the theme; the selection is hidden while the
    // area does not have the focus.
    QPalette pal = TextArea1->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    TextArea1->setPalette(pal);

    TextArea1->setPlainText(HelpText::manual());
    TextArea1->moveCursor(QTextCursor::Start);

    TextArea1->setGeometry(rect());
}

void HelpWindow::resizeEvent(QResizeEvent *event)
{
    // The area is locked to all four edges: it fills the window at every size.
    QWidget::resizeEvent(event);
    if (TextArea1)
        TextArea1->setGeometry(rect());
}
