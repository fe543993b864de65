// The last stop of every error that no handler caught: the message box
// "Exception <number>  <message>  <type>" with the call stack beneath it,
// after which the program goes on with the state the failed handler left.
//
// handleUnhandledException() is called from inside a catch block (the
// application's notify() and the menu dispatcher); it goes to the handler
// that the application object installs for its lifetime
// (setUnhandledErrorHandler), else reports directly.  UI thread.
#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <utility>

struct UnhandledErrorInfo {
    int number = 0;
    QString message;
    QString typeName;
};

// Number, message and class name of an error.
UnhandledErrorInfo describeException(std::exception_ptr error);
// The stack of the calling thread, one entry per frame, innermost first.
QStringList currentCallStack(int skipFrames = 0);
// "Exception " number, two blanks, message, two blanks, type name, two line
// breaks, then the stack entries joined by line breaks.
QString unhandledErrorText(const UnhandledErrorInfo &info, const QStringList &stack);
// Shows the message box (through Prompts) and writes it to the debug log.
void reportUnhandledError(std::exception_ptr error);
// Routes to the installed handler when there is one, else reports directly.
void handleUnhandledException(std::exception_ptr error);
// Installs the handler of every unhandled error; an empty one removes it.
void setUnhandledErrorHandler(std::function<void(std::exception_ptr)> handler);

// Runs f; an error escaping it is handled as above and not rethrown.
template<typename F>
void runGuarded(F &&f)
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        handleUnhandledException(std::current_exception());
    }
}
