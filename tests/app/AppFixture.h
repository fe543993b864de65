// A run of the application object in a temporary application folder and
// configuration folder, bound to the probe library, with scripted prompts.
#pragma once

#include "ProbeLog.h"
#include "app/AppObject.h"
#include "app/VersionCheck.h"
#include "engine/BeaconCore.h"
#include "model/AppPaths.h"
#include "model/Prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

class AppRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir(tmp.path()).mkpath(QStringLiteral("app/Resources"));
        QDir(tmp.path()).mkpath(QStringLiteral("config"));
        AppPaths::setApplicationFolder(tmp.filePath(QStringLiteral("app")));
        AppPaths::setConfigFolder(tmp.filePath(QStringLiteral("config")));
        BeaconCore::setLibraryPath(QStringLiteral(BEACONCORE_PROBE_PATH));
        probe = std::make_unique<probe::ProbeSession>(tmp.path().toStdString());
        Prompts::install(&prompts);
        // A run without a preferences file checks for updates: keep it on loopback.
        VersionCheck::defaultServer() = QStringLiteral("127.0.0.1:9");
    }
    void TearDown() override
    {
        if (app)
            quit();
        Prompts::install(nullptr);
        AppPaths::resetOverrides();
    }

    void start()
    {
        app = std::make_unique<AppObject>();
        app->start();
        QApplication::processEvents();
    }
    void quit()
    {
        app->shutdown();
        app.reset();
        QApplication::processEvents();
    }

    QString configPrefs() const { return tmp.filePath(QStringLiteral("config/MerivaneDGPS Prefs")); }
    QString besidePrefs() const { return tmp.filePath(QStringLiteral("app/MerivaneDGPS Prefs")); }
    static void put(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    static QByteArray get(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static int visibleWindows()
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() == Qt::Window)
                ++n;
        return n;
    }

    QTemporaryDir tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
};
