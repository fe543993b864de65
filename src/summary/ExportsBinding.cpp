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

const QAbstractItemModel &modelOf(const QAbstractItemView *list)
{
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
    bar.bindWindowHandler(m_window, MenuCommand::FileSaveTabDelimited,
                          [this] { return _FileSaveTabDelimited_Action(); });
    bar.bindWindowHandler(m_window, MenuCommand::EditCopyFormattedText,
                          [this] { return _EditCopyFormattedText_Action(); });
    bar.bindWindowHandler(m_window, MenuCommand::FileExportToRnaReuRwwFile,
                          [this] { return _FileExporttoRNAREURWWFile_Action(); });
    bar.bindWindowHandler(m_window, MenuCommand::EditRnaReuRwwToClipboard,
                          [this] { return _RNAREURWWClipboardEdit_Action(); });
}

bool ExportsBinding::_FileSaveTabDelimited_Action()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return SummaryExport::_FileSaveTabDelimited_Action(cells, FileTypes::Text().dialogFilter(), m_prompts);
}

bool ExportsBinding::_EditCopyFormattedText_Action()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return SummaryExport::_EditCopyFormattedText_Action(cells, toClipboard);
}

bool ExportsBinding::_FileExporttoRNAREURWWFile_Action()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return RnaReport::_FileExporttoRNAREURWWFile_Action(cells, FileTypes::Text().dialogFilter(), m_prompts);
}

bool ExportsBinding::_RNAREURWWClipboardEdit_Action()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return RnaReport::_RNAREURWWClipboardEdit_Action(cells, toClipboard);
}
