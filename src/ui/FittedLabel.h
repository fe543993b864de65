// FittedLabel: a status label of a fixed size that never shows a message cut
// without saying so.  setFullText() shows the whole text where it fits (on
// one line, or on the lines the label's height holds when it wraps); a text
// too long is shortened with an ellipsis at its end and the whole text
// becomes the label's tooltip.  The label fits its text again when its size
// or font changes (a status shown in bold is wider).  Plain text only.
//
// Made by WidgetMaker::fittedLabel on a window's content widget, owned by it.
// UI thread.
#pragma once

#include <QLabel>

class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }
    // Whether the label shows less than its whole text (the tooltip has it).
    bool isShortened() const { return m_shortened; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fit();

    QString m_full;
    bool m_shortened = false;
    bool m_fitting = false;
    bool m_fitted = false;
};
