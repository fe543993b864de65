// IgnoreWindow ("Stations To Ignore"): a plain text editor for the ignore
// list, one entry per line.  Opening shows the stored entries (those of two
// or more characters); closing, by the user or at quit, stores every line
// back into the settings, which the preferences file keeps for the next
// start: the station list is read only when the program starts, so an edit
// takes effect then.  IgnoreWindowText does the conversion.
//
// One instance at a time: showWindow() creates it on first use, and it is
// deleted (and forgotten) when it closes.  The application's "Stations To
// Ignore" handler calls showWindow() with the context whose settings it
// edits.  UI thread.
#pragma once

#include "model/AppContext.h"

#include <QMainWindow>

class QPlainTextEdit;

class IgnoreWindow : public QMainWindow {
    Q_OBJECT
public:
    // The open instance, or nullptr.
    static IgnoreWindow *existing();
    // The one instance (created and filled when none exists), made visible
    // and brought to the front; an open window keeps its edits.
    static IgnoreWindow *showWindow(const AppContext &ctx);

    ~IgnoreWindow() override;

    QPlainTextEdit *entriesText = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit IgnoreWindow(const AppContext &ctx);
    void buildLayout();
    void createControls();
    void onOpen();
    // Stores the text; never refuses the closing.
    bool onCancelClose();

    AppContext m_ctx;
};
