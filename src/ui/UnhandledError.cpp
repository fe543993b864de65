/*
 * Turns an exception that escaped into a report. describeException rethrows the exception_ptr to
 * read the message, the demangled type and, for an ErrorNumber, the number. currentCallStack
 * captures the calling thread's frames and demangles them. unhandledErrorText joins the two.
 * handleUnhandledException passes each error to the handler set by setUnhandledErrorHandler, or,
 * when none is set, to reportUnhandledError, which logs the text as a warning and shows it through
 * Prompts.
 */
#include "ui/UnhandledError.h"

#include "model/ErrorNumber.h"
#include "model/Prompts.h"

#include <QDebug>
#include <QLoggingCategory>

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES); an unhandled error is a warning, with its call stack for a report.
Q_LOGGING_CATEGORY(lcUnhandled, "mdgps.app.error", QtWarningMsg)

namespace {

QString demangle(const char *name)
{
    if (!name)
        return QStringLiteral("unknown");
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, so it is released with std::free; on a nonzero
    // status the raw name is returned.
    std::unique_ptr<char, void (*)(void *)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && out ? out.get() : name);
}

// "binary(_ZN3Foo3barEv+0x1c) [0x...]" -> "binary(Foo::bar()+0x1c) [0x...]"
QString readableFrame(const char *symbol)
{
    QString line = QString::fromLocal8Bit(symbol);
    const int open = line.indexOf(QLatin1Char('('));
    const int plus = line.indexOf(QLatin1Char('+'), open + 1);
    // When there is no parenthesis, or nothing lies between it and the plus (a frame with no
    // symbol name), the line is kept as it is.
    if (open < 0 || plus <= open + 1)
        return line;
    const QByteArray mangled = line.mid(open + 1, plus - open - 1).toLatin1();
    return line.left(open + 1) + demangle(mangled.constData()) + line.mid(plus);
}

} // namespace

UnhandledErrorInfo describeException(std::exception_ptr error)
{
    UnhandledErrorInfo info;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        if (auto numbered = dynamic_cast<const ErrorNumber *>(&e))
            info.number = numbered->errorNumber();
        info.message = QString::fromUtf8(e.what());
        info.typeName = demangle(typeid(e).name());
    } catch (...) {
        // For a thrown type that is not a std::exception, only the runtime still knows the type,
        // and it is read here inside the handler.
        const std::type_info *type = abi::__cxa_current_exception_type();
        info.message = QStringLiteral("Unknown error");
        info.typeName = type ? demangle(type->name()) : QStringLiteral("unknown");
    }
    return info;
}

QStringList currentCallStack(int skipFrames)
{
    void *frames[64];
    const int n = backtrace(frames, 64);
    QStringList stack;
    char **symbols = backtrace_symbols(frames, n);
    if (!symbols)
        return stack;
    // With skipFrames 1, as reportUnhandledError passes it, the loop starts at index 2 and so also
    // drops the reporter's own frame.
    for (int i = 1 + skipFrames; i < n; ++i) // frame 0 is this function
        stack << readableFrame(symbols[i]);
    std::free(symbols);
    return stack;
}

QString unhandledErrorText(const UnhandledErrorInfo &info, const QStringList &stack)
{
    return QStringLiteral("Exception ") + QString::number(info.number) + QStringLiteral("  ") + info.message
           + QStringLiteral("  ") + info.typeName + QStringLiteral("\n\n") + stack.join(QLatin1Char('\n'));
}

void reportUnhandledError(std::exception_ptr error)
{
    const QString text = unhandledErrorText(describeException(error), currentCallStack(1));
    qCWarning(lcUnhandled).noquote() << text;
    Prompts::instance().message(text);
}

namespace {
std::function<void(std::exception_ptr)> &unhandledErrorHandler()
{
    static std::function<void(std::exception_ptr)> handler;
    return handler;
}
} // namespace

void setUnhandledErrorHandler(std::function<void(std::exception_ptr)> handler)
{
    unhandledErrorHandler() = std::move(handler);
}

void handleUnhandledException(std::exception_ptr error)
{
    // An empty std::function tests false, so setting an empty handler falls back to the default
    // report.
    if (unhandledErrorHandler())
        unhandledErrorHandler()(error);
    else
        reportUnhandledError(error);
}
