// WidgetMaker: puts the plain controls of a fixed-layout window (labels, line
// edits, buttons, check boxes) on one content widget, each with its object
// name (tests find controls by it) and its rectangle.  Labels show their text
// as plain text, never as rich text.
//
// A window makes one on the stack while it builds its controls; the controls
// belong to the content widget.  UI thread.
#pragma once

#include <QString>

class FittedLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

class WidgetMaker {
public:
    explicit WidgetMaker(QWidget *content) : m_content(content) {}

    QLabel *label(const char *name, const QString &text, int x, int y, int w, int h) const;
    // A status label that shortens a message too long for it and puts the whole one in
    // its tooltip (FittedLabel); `wrap`: on as many lines as its height holds.
    FittedLabel *fittedLabel(const char *name, const QString &text, int x, int y, int w, int h,
                             bool wrap = false) const;
    // A label whose place a layout decides.
    QLabel *label(const char *name, const QString &text) const;
    QLineEdit *lineEdit(const char *name, const QString &text, int x, int y, int w, int h) const;
    QPushButton *button(const char *name, const QString &text, int x, int y, int w, int h) const;
    QCheckBox *checkBox(const char *name, const QString &text, int x, int y, int w, int h) const;
    // Names and places a control made elsewhere (a combo box, a list, a canvas).
    static void place(QWidget *widget, const char *name, int x, int y, int w, int h);

private:
    QWidget *m_content;
};
