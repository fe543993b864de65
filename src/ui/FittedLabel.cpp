/*
 * Fits the label's full text into its contents rectangle whenever the text, size or font changes.
 * A single line is elided at its right end. Wrapped text is cut to the lines that fit, with an
 * ellipsis on the last one. When the text is shortened, the whole text becomes the tooltip.
 */
#include "ui/FittedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

FittedLabel::FittedLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void FittedLabel::setFullText(const QString &text)
{
    // The same text is skipped only after a first fit, so even an initial empty text is fitted
    // once.
    if (text == m_full && m_fitted)
        return;
    m_full = text;
    fit();
}

void FittedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void FittedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void FittedLabel::fit()
{
    // This guard stops fit from running again from events raised while it is still setting the
    // text.
    if (m_fitting)
        return;
    m_fitting = true;
    const QFontMetrics fm(font());
    const QRect room = contentsRect();
    // A width of at least 1 keeps elision and line layout working for a label not yet laid out.
    const int width = std::max(1, room.width());
    QString shown = m_full;
    if (!wordWrap()) {
        if (fm.horizontalAdvance(m_full) > width)
            shown = fm.elidedText(m_full, Qt::ElideRight, width);
    } else {
        // The lines the label's height holds; when the text needs more, the last one shown
        // ends with an ellipsis.
        const int maxLines = std::max(1, room.height() / std::max(1, fm.lineSpacing()));
        // For example, a height of 50 with line spacing 16 gives maxLines 3. The first two lines
        // are kept, and the third holds the rest of the text, elided.
        QTextLayout layout(m_full, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap); // as the label wraps
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList lines;
        bool fits = true;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // A line beyond maxLines means the text needs more room, so the loop stops there.
            if (int(lines.size()) == maxLines) {
                fits = false;
                break;
            }
            if (line.naturalTextWidth() > width)
                fits = false; // a word wider than the label
            lines << m_full.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
        if (!fits) {
            // start is the offset where the last shown line begins: the summed lengths of the
            // lines kept before it.
            int start = 0;
            for (int i = 0; i < maxLines - 1 && i < int(lines.size()); ++i)
                start += int(lines[i].size());
            lines = lines.mid(0, std::min<qsizetype>(lines.size(), maxLines - 1));
            for (QString &l : lines)
                l = fm.elidedText(l.trimmed(), Qt::ElideRight, width);
            // The last line takes all the remaining text, so its ellipsis marks what was cut.
            lines << fm.elidedText(m_full.mid(start).trimmed(), Qt::ElideRight, width);
            shown = lines.join(QLatin1Char('\n'));
        }
    }
    m_shortened = shown != m_full;
    QLabel::setText(shown);
    setToolTip(m_shortened ? m_full : QString());
    m_fitted = true;
    m_fitting = false;
}
