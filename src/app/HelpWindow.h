// HelpWindow: the built-in manual in one editable, resizable text area that
// fills the window.  Edits stay in the open window only; the next window
// shows the manual again.
//
// One instance at a time: instance() creates it on first use, and it is
// deleted (and forgotten) when it closes.  The application object's
// "Show Help" handler calls showWindow().  UI thread.
#pragma once

#include <QWidget>

class QTextEdit;

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    // The one instance, created (not shown) when none exists.
    static HelpWindow *instance();
    // The open instance, or nullptr.
    static HelpWindow *existing();
    // instance(), made visible and brought to the front.
    static HelpWindow *showWindow();

    QTextEdit *manualText = nullptr;

    ~HelpWindow() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    HelpWindow();
    void buildLayout();
    void createControls();
};
