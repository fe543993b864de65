// A run of the application object in a temporary application folder and
// configuration folder, bound to the probe library, with scripted prompts.
#pragma once

#include "ProbeApp.h"
#include "TempAppFolders.h"

#include "app/AppObject.h"
#include "app/VersionCheck.h"
#include "model/Prompts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <memory>

class AppRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        probe = testsupport::bindProbe(tmp);
        Prompts::install(&prompts);
        // A run without a preferences file checks for updates: keep it on loopback.
        VersionCheck::defaultServer() = QStringLiteral("127.0.0.1:9");
    }
    void TearDown() override
    {
        testsupport::stopApp(app);
        Prompts::install(nullptr);
    }

    void start() { app = testsupport::startApp(); }
    void quit() { testsupport::stopApp(app); }

    QString configPrefs() const { return tmp.configPrefs(); }
    QString besidePrefs() const { return tmp.besidePrefs(); }
    static void put(const QString &path, const QByteArray &data) { testsupport::writeFile(path, data); }
    static QByteArray get(const QString &path) { return testsupport::readFile(path); }
    static int visibleWindows()
    {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() == Qt::Window)
                ++n;
        return n;
    }

    testsupport::TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
};
