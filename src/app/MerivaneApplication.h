// MerivaneApplication: the QApplication of the program.  Its notify() is the
// last catch of every error that escapes an event handler: the error is
// reported by the application object's onUnhandledException and the
// event loop goes on.  One per process, created by main() (and by test
// mains); UI thread.
#pragma once

#include <QApplication>

class MerivaneApplication : public QApplication {
    Q_OBJECT
public:
    MerivaneApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
