/*
 * Connects four menu commands of a window to export handlers that work on the summary list's
 * current model. bindMenus registers each handler with the shared menu bar for m_window. At each
 * command, the handler wraps the list's model in a ModelSummaryCells and passes it to
 * SummaryExport or RnaReport. The file exports also get the text file-dialog filter and the
 * prompts, and the clipboard commands get toClipboard as their sink.
 */
#include "summary/ExportsBinding.h"

#include "exports/RnaReport.h"
#include "exports/SummaryExport.h"
#include "ui/FileTypes.h"
#include "ui/MainMenuBar.h"
#include "ui/MenuCommands.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QClipboard>
#include <QGuiApplication>
#include <QStandardItemModel>

namespace {
// Plain text, replacing what the clipboard held.
void toClipboard(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

// Returns a static empty model when the list has been deleted (the QPointer is then null) or has
// no model, so the exports see no rows instead of a null model.
const QAbstractItemModel &modelOf(const QAbstractItemView *list)
{
    // Static, so the returned reference stays valid after the call returns.
    static const QStandardItemModel empty;
    if (list && list->model())
        return *list->model();
    return empty;
}
} // namespace

ExportsBinding::ExportsBinding(QWidget *window, QAbstractItemView *list, Prompts &prompts)
    : m_window(window), m_list(list), m_prompts(prompts)
{}

void ExportsBinding::bindMenus()
{
    MainMenuBar &bar = MainMenuBar::instance();
    // Each lambda captures this, so the handlers rely on this binding staying alive for as long as
    // the bar can call them.
    bar.bindWindowHandler(m_window, MenuCommand::FileSaveTabDelimited, [this] { return onFileSaveTabDelimited(); });
    bar.bindWindowHandler(m_window, MenuCommand::EditCopyFormattedText, [this] { return onEditCopyFormattedText(); });
    bar.bindWindowHandler(m_window, MenuCommand::FileExportToRnaReuRwwFile,
                          [this] { return onFileExportToRnaReuRwwFile(); });
    bar.bindWindowHandler(m_window, MenuCommand::EditRnaReuRwwToClipboard,
                          [this] { return onRnaReuRwwClipboardEdit(); });
}

bool ExportsBinding::onFileSaveTabDelimited()
{
    // The cells are built at each call from the model as it is then, so the export follows the
    // current sort and contents.
    const ModelSummaryCells cells(modelOf(m_list));
    return SummaryExport::onFileSaveTabDelimited(cells, FileTypes::text().dialogFilter(), m_prompts);
}

bool ExportsBinding::onEditCopyFormattedText()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return SummaryExport::onEditCopyFormattedText(cells, toClipboard);
}

bool ExportsBinding::onFileExportToRnaReuRwwFile()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return RnaReport::onFileExportToRnaReuRwwFile(cells, FileTypes::text().dialogFilter(), m_prompts);
}

bool ExportsBinding::onRnaReuRwwClipboardEdit()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return RnaReport::onRnaReuRwwClipboardEdit(cells, toClipboard);
}
