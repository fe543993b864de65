// QtPrompts: the Prompts of the running program, as Qt dialogs.  Texts are
// shown as plain text (file names, peer names and cities come from outside
// and must never be read as markup).  Installed by main() for the whole run;
// UI thread.
#pragma once

#include "model/Prompts.h"

class QtPrompts : public Prompts {
public:
    void message(const QString &text) override;
    Answer ask(const QString &message, const QString &explanation, const QString &actionCaption,
               const QString &cancelCaption, const QString &alternateCaption) override;
    QStringList openFiles(const QString &title, const QString &filter, bool multiple,
                          const QString &startAt = QString()) override;
    QString saveFile(const QString &title, const QString &suggestedName, const QString &filter) override;
    QString selectFolder(const QString &title, const QString &startAt = QString()) override;
};
