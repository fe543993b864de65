/*
 * Keeps the process-wide choice of Prompts as a raw pointer set by install(), with a logging
 * fallback used while that pointer is null. instance() chooses between the two at each call.
 * installed() returns a forwarding object that calls instance() on every use, so whoever holds it
 * follows later install() calls. ScriptedPrompts appends each prompt to its public lists and takes
 * replies from the front of its queues, giving Cancel or an empty value once a queue is empty.
 */
#include "model/Prompts.h"

#include <QDebug>
#include <QLoggingCategory>

namespace {
// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES).  Only a run without prompts of its own (a tool, a test)
// writes here: what a message box would have said is a warning.
Q_LOGGING_CATEGORY(lcPrompts, "mdgps.prompts", QtWarningMsg)

class LogPrompts : public Prompts {
public:
    // noquote() writes the text without the quotes and escapes that QDebug adds to strings by
    // default.
    void message(const QString &text) override { qCWarning(lcPrompts).noquote() << "message:" << text; }
    Answer ask(const QString &message, const QString &, const QString &, const QString &, const QString &) override
    {
        qCWarning(lcPrompts).noquote() << "question (cancelled):" << message;
        // The answer is Cancel whatever captions are passed, even when the cancel caption is
        // empty.
        return Cancel;
    }
    QStringList openFiles(const QString &, const QString &, bool, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString selectFolder(const QString &, const QString &) override { return {}; }
};

LogPrompts g_logPrompts;
Prompts *g_current = nullptr;

// Copies the front element before popping it; an empty queue returns fallback and leaves the queue
// as it was.
template<typename T>
T takeFront(std::deque<T> &q, T fallback)
{
    if (q.empty())
        return fallback;
    T v = q.front();
    q.pop_front();
    return v;
}
} // namespace

Prompts &Prompts::instance() { return g_current ? *g_current : g_logPrompts; }

namespace {
class ForwardingPrompts : public Prompts {
public:
    // Each call asks instance() again rather than keeping a pointer, so a Prompts installed after
    // this object was handed out is still reached.
    void message(const QString &text) override { instance().message(text); }
    Answer ask(const QString &message, const QString &explanation, const QString &actionCaption,
               const QString &cancelCaption, const QString &alternateCaption) override
    {
        return instance().ask(message, explanation, actionCaption, cancelCaption, alternateCaption);
    }
    QStringList openFiles(const QString &title, const QString &filter, bool multiple, const QString &startAt) override
    {
        return instance().openFiles(title, filter, multiple, startAt);
    }
    QString saveFile(const QString &title, const QString &suggestedName, const QString &filter) override
    {
        return instance().saveFile(title, suggestedName, filter);
    }
    QString selectFolder(const QString &title, const QString &startAt) override
    {
        return instance().selectFolder(title, startAt);
    }
};
ForwardingPrompts g_forwarding;
} // namespace

Prompts &Prompts::installed() { return g_forwarding; }

Prompts *Prompts::install(Prompts *p)
{
    Prompts *old = g_current;
    // Nothing is deleted: the caller keeps ownership of p and of the returned previous Prompts,
    // and can pass that one back later to restore it.
    g_current = p;
    return old;
}

void ScriptedPrompts::message(const QString &text) { messages << text; }

Prompts::Answer ScriptedPrompts::ask(const QString &message, const QString &explanation, const QString &,
                                     const QString &, const QString &)
{
    // Both lists grow together, so index i of questions and of explanations refers to the same
    // ask() call.
    questions << message;
    explanations << explanation;
    return takeFront(answers, Cancel);
}

QStringList ScriptedPrompts::openFiles(const QString &, const QString &, bool, const QString &startAt)
{
    startFolders << startAt;
    return takeFront(openAnswers, QStringList());
}

QString ScriptedPrompts::saveFile(const QString &, const QString &, const QString &)
{
    // Unlike openFiles() and selectFolder(), this appends nothing to startFolders.
    return takeFront(saveAnswers, QString());
}

QString ScriptedPrompts::selectFolder(const QString &, const QString &startAt)
{
    startFolders << startAt;
    return takeFront(folderAnswers, QString());
}
