// Prompts: every message box and file dialog the program shows goes through
// this interface, so that windows and plain classes can be driven by tests.
//
// The program installs a Qt-dialog implementation at start-up (mdgps_ui);
// tests install ScriptedPrompts, which records what was shown and answers
// from a queue.  Without an installed implementation, messages go to the
// debug log and every question is cancelled.  UI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>

class Prompts {
public:
    enum Answer { Action = 0, Cancel = 1, Alternate = 2 };

    virtual ~Prompts() = default;
    // Application-modal message box with an OK button.
    virtual void message(const QString &text) = 0;
    // Message dialog with up to three buttons; an empty caption hides a button.
    virtual Answer ask(const QString &message, const QString &explanation, const QString &actionCaption,
                       const QString &cancelCaption, const QString &alternateCaption) = 0;
    // Open dialog; an empty list when cancelled.  filters as for QFileDialog.
    // startAt: a folder, or a file whose folder the dialog opens at; empty for
    // the platform's default place.
    virtual QStringList openFiles(const QString &title, const QString &filter, bool multiple,
                                  const QString &startAt = QString()) = 0;
    // Save dialog; an empty text when cancelled.
    virtual QString saveFile(const QString &title, const QString &suggestedName, const QString &filter) = 0;
    // Folder dialog; an empty text when cancelled.  startAt as for openFiles.
    virtual QString selectFolder(const QString &title, const QString &startAt = QString()) = 0;

    static Prompts &instance();
    // A Prompts that passes every call on to the one installed at the time of
    // the call: what a long-lived object is handed.
    static Prompts &installed();
    // Installs p (not owned; nullptr restores the default).  Returns the previous one.
    static Prompts *install(Prompts *p);
};

// Records every prompt and answers from queues; unanswered prompts cancel.
class ScriptedPrompts : public Prompts {
public:
    void message(const QString &text) override;
    Answer ask(const QString &message, const QString &explanation, const QString &actionCaption,
               const QString &cancelCaption, const QString &alternateCaption) override;
    QStringList openFiles(const QString &title, const QString &filter, bool multiple,
                          const QString &startAt = QString()) override;
    QString saveFile(const QString &title, const QString &suggestedName, const QString &filter) override;
    QString selectFolder(const QString &title, const QString &startAt = QString()) override;

    QStringList messages;       // every message() text, in order
    QStringList questions;      // every ask() message, in order
    QStringList explanations;   // and its explanation
    QStringList startFolders;   // startAt of every openFiles()/selectFolder(), in order
    std::deque<Answer> answers; // next ask() answers
    std::deque<QStringList> openAnswers;
    std::deque<QString> saveAnswers;
    std::deque<QString> folderAnswers;
};
