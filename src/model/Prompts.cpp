#include "model/Prompts.h"

#include <QDebug>

namespace {
class LogPrompts : public Prompts {
public:
    void message(const QString &text) override { qWarning().noquote() << "message:" << text; }
    Answer ask(const QString &message, const QString &, const QString &, const QString &,
               const QString &) override
    {
        qWarning().noquote() << "question (cancelled):" << message;
        return Cancel;
    }
    QStringList openFiles(const QString &, const QString &, bool, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString selectFolder(const QString &, const QString &) override { return {}; }
};

LogPrompts g_logPrompts;
Prompts *g_current = nullptr;

template <typename T>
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

Prompts *Prompts::install(Prompts *p)
{
    Prompts *old = g_current;
    g_current = p;
    return old;
}

void ScriptedPrompts::message(const QString &text) { messages << text; }

Prompts::Answer ScriptedPrompts::ask(const QString &message, const QString &, const QString &,
                                     const QString &, const QString &)
{
    questions << message;
    return takeFront(answers, Cancel);
}

QStringList ScriptedPrompts::openFiles(const QString &, const QString &, bool, const QString &startAt)
{
    startFolders << startAt;
    return takeFront(openAnswers, QStringList());
}

QString ScriptedPrompts::saveFile(const QString &, const QString &, const QString &)
{
    return takeFront(saveAnswers, QString());
}

QString ScriptedPrompts::selectFolder(const QString &, const QString &startAt)
{
    startFolders << startAt;
    return takeFront(folderAnswers, QString());
}
