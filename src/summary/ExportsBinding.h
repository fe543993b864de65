// ExportsBinding: joins the main window to the summary exports and the
// RNA/REU/RWW report.  It binds four menu items ("Save Tab Delimited...",
// "Copy Formatted Text", "Export to RNA/REU/RWW File...", "RNA/REU/RWW To
// Clipboard") to the window, reads the summary list's cells through its model
// and puts texts on the system clipboard.  The logic lives in SummaryExport
// and RnaReport.
//
// Owned by MainWindow, created with its controls.  UI thread.
#pragma once

#include <QPointer>

class QAbstractItemView;
class Prompts;
class QWidget;

class ExportsBinding {
public:
    // list: the summary list.
    ExportsBinding(QWidget *window, QAbstractItemView *list, Prompts &prompts);

    // Binds the four menu items to the window.
    void bindMenus();

    bool onFileSaveTabDelimited();
    bool onEditCopyFormattedText();
    bool onFileExportToRnaReuRwwFile();
    bool onRnaReuRwwClipboardEdit();

private:
    QPointer<QWidget> m_window;
    QPointer<QAbstractItemView> m_list;
    Prompts &m_prompts;
};
