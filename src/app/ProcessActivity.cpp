/*
 * Asks logind over the system bus for an idle-sleep inhibitor lock and keeps the returned
 * descriptor in the object, so the lock lasts exactly as long as the object does. begin() always
 * returns an object at once. The reply arrives later in the event loop and either fills m_lock or
 * is only logged at debug level. With no system bus, the object never holds a lock.
 */
#include "app/ProcessActivity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QLoggingCategory>

// Silent below Warning, as every category of the program, unless asked for
// (QT_LOGGING_RULES="mdgps.app.activity.debug=true"): why idle sleep is not
// inhibited, which a user can do nothing about.
Q_LOGGING_CATEGORY(lcActivity, "mdgps.app.activity", QtWarningMsg)

ProcessActivity::ProcessActivity(quint64 options, const QString &reason) : m_options(options), m_reason(reason) {}

std::unique_ptr<ProcessActivity> ProcessActivity::begin(quint64 options, const QString &reason)
{
    std::unique_ptr<ProcessActivity> activity(new ProcessActivity(options, reason));
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCDebug(lcActivity) << "no system bus: idle sleep not inhibited";
        return activity;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode; "block" mode keeps idle sleep off until the returned
    // descriptor is closed.
    call << QStringLiteral("idle:sleep") << QStringLiteral("Merivane DGPS") << reason << QStringLiteral("block");
    // The watcher is a child of the activity, so destroying the activity before the reply deletes
    // the watcher and its connection; the lambda's raw self pointer is never reached after that.
    auto watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), activity.get());
    ProcessActivity *self = activity.get();
    connect(watcher, &QDBusPendingCallWatcher::finished, self, [self](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isError())
            qCDebug(lcActivity) << "idle sleep not inhibited:" << reply.error().message();
        else
            self->m_lock = reply.value();
        // deleteLater, because the watcher is still emitting finished when this runs.
        w->deleteLater();
    });
    return activity;
}
