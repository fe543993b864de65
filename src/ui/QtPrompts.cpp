#include "ui/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {
void makePlain(QMessageBox &box)
{
    box.setTextFormat(Qt::PlainText);
    // The informative text has a label of its own that would guess at markup.
    for (QLabel *label : box.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

QWidget *dialogParent() { return QApplication::activeWindow(); }
} // namespace

void QtPrompts::message(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, dialogParent());
    box.setWindowModality(Qt::ApplicationModal);
    makePlain(box);
    box.exec();
}

Prompts::Answer QtPrompts::ask(const QString &message, const QString &explanation, const QString &actionCaption,
                               const QString &cancelCaption, const QString &alternateCaption)
{
    QMessageBox box(dialogParent());
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setIcon(QMessageBox::Information);
    box.setText(message);
    box.setInformativeText(explanation);
    box.setWindowModality(Qt::ApplicationModal);
    QPushButton *action =
        box.addButton(actionCaption.isEmpty() ? QStringLiteral("OK") : actionCaption, QMessageBox::AcceptRole);
    QPushButton *cancel = cancelCaption.isEmpty() ? nullptr : box.addButton(cancelCaption, QMessageBox::RejectRole);
    QPushButton *alternate =
        alternateCaption.isEmpty() ? nullptr : box.addButton(alternateCaption, QMessageBox::ActionRole);
    box.setDefaultButton(action);
    // Escape and the window's close button answer Cancel, or the action when
    // there is no Cancel button (a box that cannot be closed would trap the user).
    box.setEscapeButton(cancel ? cancel : action);
    makePlain(box);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    if (clicked == action)
        return Action;
    if (alternate && clicked == alternate)
        return Alternate;
    return Cancel;
}

// The folder a dialog opens at: startAt itself when it is a folder, else the
// folder that holds it (a remembered path may name the file last loaded).
static QString startFolder(const QString &startAt)
{
    if (startAt.isEmpty())
        return QString();
    const QFileInfo info(startAt);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

QStringList QtPrompts::openFiles(const QString &title, const QString &filter, bool multiple, const QString &startAt)
{
    if (multiple)
        return QFileDialog::getOpenFileNames(dialogParent(), title, startFolder(startAt), filter);
    const QString file = QFileDialog::getOpenFileName(dialogParent(), title, startFolder(startAt), filter);
    return file.isEmpty() ? QStringList() : QStringList{file};
}

QString QtPrompts::saveFile(const QString &title, const QString &suggestedName, const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), title, suggestedName, filter);
}

QString QtPrompts::selectFolder(const QString &title, const QString &startAt)
{
    return QFileDialog::getExistingDirectory(dialogParent(), title, startFolder(startAt));
}
