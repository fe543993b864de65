// ProcessActivity: keeps the system from idle sleep while the program runs
// (long decodes and live logging must not be cut off by a sleeping machine).
//
// begin() asks logind over the system D-Bus for an "idle:sleep" inhibitor
// lock ("block" mode) and holds the descriptor it returns until the object
// is destroyed; without a system bus or logind it holds nothing and the
// program runs as before.  The request is asynchronous so start-up never
// waits on the bus.  Owned by the application object (sleepDisableHandle);
// UI thread.
#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <memory>

class ProcessActivity : public QObject {
    Q_OBJECT
public:
    // The user-initiated activity set: no idle sleep, no automatic or
    // sudden termination.  Kept as the activity's description.
    static constexpr quint64 UserInitiatedOptions = 0xFFFFFF;

    static std::unique_ptr<ProcessActivity> begin(quint64 options, const QString &reason);

    quint64 options() const { return m_options; }
    QString reason() const { return m_reason; }
    // True once logind granted the lock.
    bool holdsLock() const { return m_lock.isValid(); }

private:
    ProcessActivity(quint64 options, const QString &reason);

    quint64 m_options;
    QString m_reason;
    QDBusUnixFileDescriptor m_lock;
};
