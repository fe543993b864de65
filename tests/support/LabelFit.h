// shownWholeOrInTooltip(): whether a fixed-size status label (FittedLabel)
// showing `text`, in normal weight and in bold, shows it whole within its
// rectangle (on one line, or on the lines its height holds when it wraps),
// or a shortened form that fits and ends with an ellipsis, with the whole
// text in its tooltip.  shownWhole(): whether it shows the text whole, not
// shortened, in the weight given (a text that must be read at a glance, such
// as when a run ended).  Header-only; main thread.
#pragma once

#include "ui/FittedLabel.h"

#include <QFontMetrics>
#include <QLocale>

#include <gtest/gtest.h>

namespace testsupport {

inline ::testing::AssertionResult shownWholeOrInTooltip(FittedLabel *label, const QString &text)
{
    const QFont before = label->font();
    for (const bool bold : {false, true}) {
        QFont f = before;
        f.setBold(bold);
        label->setFont(f);
        label->setFullText(text);
        const QFontMetrics fm(label->font());
        const QRect room = label->contentsRect();
        const QString shown = label->text();
        const QRect needed = label->wordWrap()
                                 ? fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, shown)
                                 : QRect(0, 0, fm.horizontalAdvance(shown), fm.height());
        const std::string where = label->objectName().toStdString() + (bold ? " (bold)" : "") + ": \""
                                  + text.toStdString() + "\"";
        if (needed.width() > room.width() || needed.height() > room.height())
            return ::testing::AssertionFailure() << where << " does not fit: \"" << shown.toStdString() << "\"";
        if (shown != text) {
            if (label->toolTip() != text)
                return ::testing::AssertionFailure() << where << " is cut and its tooltip does not hold it";
            if (!shown.endsWith(QChar(0x2026)))
                return ::testing::AssertionFailure() << where << " is cut without an ellipsis";
        }
    }
    label->setFont(before);
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult shownWhole(FittedLabel *label, const QString &text, bool bold = false)
{
    const QFont before = label->font();
    QFont f = before;
    f.setBold(bold);
    label->setFont(f);
    label->setFullText(text);
    const bool whole = !label->isShortened() && label->text() == text;
    const QFontMetrics fm(label->font());
    const QRect room = label->contentsRect();
    const QRect needed = label->wordWrap() ? fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text)
                                           : QRect(0, 0, fm.horizontalAdvance(text), fm.height());
    label->setFont(before);
    if (whole && needed.width() <= room.width() && needed.height() <= room.height())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << label->objectName().toStdString() << (bold ? " (bold)" : "") << " cuts \""
                                         << text.toStdString() << "\": it needs " << needed.width() << " x "
                                         << needed.height() << " px, it has " << room.width() << " x "
                                         << room.height() << " (the locale's date: "
                                         << QLocale::system().name().toStdString() << ")";
}

} // namespace testsupport
