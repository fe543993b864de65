/*
 * Connects the main window's summary list, labels and recording queue to the summary exports, the
 * RNA/REU/RWW report and the watched-folder logic. Every export reads the list's current model
 * through ModelSummaryCells at the moment of the command. WatchedFolder calls back through the
 * host methods here to set the label, add to the queue, save decodes and tick its menu item. The
 * decode-file hooks are optional and must be set with setDecodeHooks before they have any effect.
 */
#include "summary/ExportAndWatchBinding.h"

#include "ui/FileTypes.h"
#include "ui/MainMenuBar.h"
#include "exports/RnaReport.h"
#include "exports/SummaryExport.h"
#include "model/Prompts.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QStandardItemModel>

#include <utility>

namespace {
// Plain text, replacing what the clipboard held.
void toClipboard(const QString &text)
{
    // Without a clipboard, for example with no GUI application, the text is dropped.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

const QAbstractItemModel &modelOf(const QAbstractItemView *list)
{
    // A static empty model stands in when the list is gone or has no model, so exports see zero
    // rows and the returned reference stays valid.
    static const QStandardItemModel empty;
    if (list && list->model())
        return *list->model();
    return empty;
}
} // namespace

ExportAndWatchBinding::ExportAndWatchBinding(QWidget *window, QAbstractItemView *list, QLabel *checkingLabel,
                                             QLabel *timestampLabel, QStringList &filesToOpen,
                                             PreferencesRecord &settings)
    : m_window(window), m_list(list), m_checkingLabel(checkingLabel), m_timestampLabel(timestampLabel),
      m_filesToOpen(filesToOpen), m_watcher(*this, settings, Prompts::installed(), FileTypes1::decodes().dialogFilter())
{
    // File names and folder paths are shown as they are, never as markup.
    if (m_checkingLabel)
        m_checkingLabel->setTextFormat(Qt::PlainText);
}

void ExportAndWatchBinding::setDecodeHooks(FileHook saveDecodes, FileHook setSaveFolderItem)
{
    m_saveDecodes = std::move(saveDecodes);
    m_setSaveFolderItem = std::move(setSaveFolderItem);
}

void ExportAndWatchBinding::bindMenus()
{
    MainMenuBar &bar = MainMenuBar::instance();
    // Each menu item is looked up by its name, converted from Latin-1 to a QString.
    const auto bind = [&](const char *name, std::function<bool()> handler) {
        bar.bindWindowHandler(m_window, QString::fromLatin1(name), std::move(handler));
    };
    bind("FileSaveTabDelimited", [this] { return _FileSaveTabDelimited_Action(); });
    bind("EditCopyFormattedText", [this] { return _EditCopyFormattedText_Action(); });
    bind("FileExporttoRNAREURWWFile", [this] { return _FileExporttoRNAREURWWFile_Action(); });
    bind("RNAREURWWClipboardEdit", [this] { return _RNAREURWWClipboardEdit_Action(); });
    // The two folder commands go straight to the watcher, which does its own prompting and
    // settings updates.
    bind("FileSetIQFileDIrectory", [this] { return m_watcher._FileSetIQFileDirectory_Action(); });
    bind("FileMonitorIQFileDirectory", [this] { return m_watcher._FileMonitorIQFileDirectory_Action(); });
}

bool ExportAndWatchBinding::_FileSaveTabDelimited_Action()
{
    // The cells are taken from the model each time, so the export matches what the list shows at
    // that moment.
    const ModelSummaryCells cells(modelOf(m_list));
    return SummaryExport::_FileSaveTabDelimited_Action(cells, FileTypes::Text().dialogFilter(), Prompts::installed());
}

bool ExportAndWatchBinding::_EditCopyFormattedText_Action()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return SummaryExport::_EditCopyFormattedText_Action(cells, toClipboard);
}

bool ExportAndWatchBinding::_FileExporttoRNAREURWWFile_Action()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return RnaReport::_FileExporttoRNAREURWWFile_Action(cells, FileTypes::Text().dialogFilter(), Prompts::installed());
}

bool ExportAndWatchBinding::_RNAREURWWClipboardEdit_Action()
{
    const ModelSummaryCells cells(modelOf(m_list));
    return RnaReport::_RNAREURWWClipboardEdit_Action(cells, toClipboard);
}

void ExportAndWatchBinding::setCheckingLabelText(const QString &text)
{
    if (m_checkingLabel)
        m_checkingLabel->setText(text);
}

void ExportAndWatchBinding::setCheckingLabelVisible(bool visible)
{
    if (m_checkingLabel)
        m_checkingLabel->setVisible(visible);
}

bool ExportAndWatchBinding::currentTimestampVisible() const
{
    // Its own flag: the window may be hidden or minimised.
    return m_timestampLabel && !m_timestampLabel->isHidden();
}

void ExportAndWatchBinding::appendToQueue(const QString &path) { m_filesToOpen.append(path); }

void ExportAndWatchBinding::saveDecodes(const QString &file)
{
    // Before setDecodeHooks has run, saving decodes and setting the folder item do nothing.
    if (m_saveDecodes)
        m_saveDecodes(file);
}

void ExportAndWatchBinding::setSaveFolderItem(const QString &file)
{
    if (m_setSaveFolderItem)
        m_setSaveFolderItem(file);
}

void ExportAndWatchBinding::setMonitorChecked(bool checked)
{
    if (QAction *item = MainMenuBar::instance().item(QStringLiteral("FileMonitorIQFileDirectory"))) {
        // A QAction ignores setChecked unless it is checkable, so checkability is switched on
        // first; if the menu has no such item, nothing happens.
        item->setCheckable(true);
        item->setChecked(checked);
    }
}
