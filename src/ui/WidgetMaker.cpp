/*
 * Creates each control as a child of the one content widget, so Qt's parent ownership deletes it
 * with that widget, then names it and sets its rectangle through place(). Labels are switched to
 * plain text so that markup in a message shows as typed.
 */
#include "ui/WidgetMaker.h"

#include "ui/FittedLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

void WidgetMaker::place(QWidget *widget, const char *name, int x, int y, int w, int h)
{
    // The name is converted from Latin-1, so names that tests look up should stay within that
    // character set.
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
}

QLabel *WidgetMaker::label(const char *name, const QString &text, int x, int y, int w, int h) const
{
    auto *l = new QLabel(text, m_content);
    l->setTextFormat(Qt::PlainText);
    place(l, name, x, y, w, h);
    return l;
}

FittedLabel *WidgetMaker::fittedLabel(const char *name, const QString &text, int x, int y, int w, int h,
                                      bool wrap) const
{
    auto *l = new FittedLabel(m_content);
    l->setWordWrap(wrap);
    // Wrapped text starts at the top left, so extra lines run downward inside the fixed height.
    if (wrap)
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(l, name, x, y, w, h);
    // The text is set after place(), once the label already has its final rectangle.
    l->setFullText(text);
    return l;
}

QLabel *WidgetMaker::label(const char *name, const QString &text) const
{
    auto *l = new QLabel(text, m_content);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit *WidgetMaker::lineEdit(const char *name, const QString &text, int x, int y, int w, int h) const
{
    auto *e = new QLineEdit(text, m_content);
    place(e, name, x, y, w, h);
    return e;
}

QPushButton *WidgetMaker::button(const char *name, const QString &text, int x, int y, int w, int h) const
{
    auto *b = new QPushButton(text, m_content);
    place(b, name, x, y, w, h);
    return b;
}

QCheckBox *WidgetMaker::checkBox(const char *name, const QString &text, int x, int y, int w, int h) const
{
    auto *c = new QCheckBox(text, m_content);
    place(c, name, x, y, w, h);
    return c;
}
