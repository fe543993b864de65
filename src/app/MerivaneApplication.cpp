/*
 * Wraps each event delivery in a catch-all, so an escaping exception is reported and the loop
 * keeps running.
 */
#include "app/MerivaneApplication.h"

#include "ui/UnhandledError.h"

MerivaneApplication::MerivaneApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool MerivaneApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleUnhandledException(std::current_exception());
        return true;
    }
}
