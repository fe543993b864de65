#include "app/AppWindows.h"

#include "app/HelpWindow.h"
#include "app/PreferencesWindow.h"
#include "charts/StationMapWindow.h"
#include "network/NetworkWindow.h"
#include "views/IgnoreWindow.h"
#include "views/StationsOnFrequencyWindow.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A window not built yet: one instance per name, forgotten when closed.
QWidget *showPlaceholder(const QString &name, const QString &title)
{
    static QHash<QString, QPointer<QWidget>> windows;
    QPointer<QWidget> &w = windows[name];
    if (!w) {
        w = new QWidget;
        w->setObjectName(name);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(title);
        auto *label = new QLabel(QStringLiteral("This window is not available in this version of Merivane DGPS."), w);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        auto *layout = new QVBoxLayout(w);
        layout->addWidget(label);
        w->resize(480, 320);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace

namespace AppWindows {
QWidget *showPreferencesWindow() { return PreferencesWindow::showWindow(); }
QWidget *showHelpWindow() { return HelpWindow::showWindow(); }
QWidget *showDGPSStationsWindow() { return DGPSStationsWindow::showWindow(); }
QWidget *showNetworkWindow() { return NetworkWindow::showWindow(); }
QWidget *showSdrWindow() { return showPlaceholder(QStringLiteral("SdrWindow"), QStringLiteral("SDR Interface")); }
QWidget *showStationsOnFrequencyWindow() { return StationsOnFrequencyWindow::showWindow(); }
QWidget *showIgnoreWindow() { return IgnoreWindow::showWindow(); }
} // namespace AppWindows
