/*
 * Shows the built-in manual in one help window whose text area is placed by hand rather than by a
 * layout. instance() and showWindow() hand g_help a factory, and the destructor tells g_help to
 * forget the window. The constructor first sizes the window, then creates the text area and fills
 * it from HelpText::manual(). It then sets the aligned lines in a fixed-width font and clears the
 * modified flag. resizeEvent keeps the area covering the whole window.
 */
#include "app/HelpWindow.h"

#include "app/HelpText.h"
#include "ui/WindowFlags.h"

#include "ui/SingleWindow.h"

#include <QFontDatabase>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

namespace {
SingleWindow<HelpWindow> g_help;
} // namespace

HelpWindow *HelpWindow::instance()
{
    return g_help.instance([] { return new HelpWindow; });
}

HelpWindow *HelpWindow::existing() { return g_help.existing(); }

HelpWindow *HelpWindow::showWindow()
{
    return g_help.show([] { return new HelpWindow; });
}

HelpWindow::HelpWindow() : QWidget(nullptr, kWindowFrame)
{
    setObjectName(QStringLiteral("HelpWindow"));
    // Closing deletes the window and runs the destructor, so the next showWindow() builds a fresh
    // one with the unedited manual.
    setAttribute(Qt::WA_DeleteOnClose);
    buildLayout();
    createControls();
}

HelpWindow::~HelpWindow() { g_help.forget(this); }

void HelpWindow::buildLayout()
{
    setWindowTitle(QStringLiteral("Help"));
    resize(600, 400);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
}

void HelpWindow::createControls()
{
    manualText = new QTextEdit(this);
    manualText->setObjectName(QStringLiteral("manualText"));
    manualText->setAcceptRichText(true);
    manualText->setReadOnly(false);
    manualText->setTabChangesFocus(true);
    manualText->setLineWrapMode(QTextEdit::WidgetWidth);
    manualText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    manualText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    manualText->setFrameShape(QFrame::StyledPanel);

    // Black on white whatever the theme; the selection is hidden while the
    // area does not have the focus.
    QPalette pal = manualText->palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    manualText->setPalette(pal);

    manualText->setPlainText(HelpText::manual());
    // Blocks aligned with blanks keep their columns only in a fixed-width font.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setFixedPitch(true);
    fixed.setStyleHint(QFont::Monospace);
    QTextCharFormat aligned;
    aligned.setFont(fixed);
    // Plain text makes one block per manual line, so each line is tested on its own.
    // mergeCharFormat changes only the font and keeps the rest of the format.
    for (QTextBlock b = manualText->document()->begin(); b.isValid(); b = b.next()) {
        if (!HelpText::isAlignedLine(b.text()))
            continue;
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.mergeCharFormat(aligned);
    }
    // The font changes above count as edits, so the document is reset to unmodified as loaded.
    manualText->document()->setModified(false);
    manualText->moveCursor(QTextCursor::Start);

    // There is no layout, so the area is placed here and again on every resize.
    manualText->setGeometry(rect());
}

void HelpWindow::resizeEvent(QResizeEvent *event)
{
    // The area is locked to all four edges: it fills the window at every size.
    QWidget::resizeEvent(event);
    // buildLayout() resizes the window before createControls() makes the area, so the pointer may
    // still be null here.
    if (manualText)
        manualText->setGeometry(rect());
}
