// LoggingTimesFixture: a running application object over the probe library
// with a main window and a three-station listing, for the tests of the
// logging-times windows and of the summary rows that open them.  The whole
// program runs in a zone 13 hours from UTC and in US English, so that dates
// shown are known texts.  UI thread.
#pragma once

#include "ProbeApp.h"

#include "app/AppObject.h"
#include "model/Prompts.h"
#include "model/StationTable.h"
#include "stations/TimestampsWindow.h"
#include "summary/MainWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QList>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace testsupport {

// Set at static initialisation, before Qt starts and reads them.
inline const bool kLoggingTimesZoneSet = [] {
    ::setenv("TZ", "Pacific/Auckland", 1);
    ::tzset();
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    return true;
}();

// Sandy Hook, Dziwnow, Alexandria in table order (indexes 0, 1, 2).
inline const QByteArray kThreeStationListing = "304.5;200;7;14;15;Sandy Hook;United States;40.47;-74.01\r\n"
                                               "283.5;100;481;741;741;Dziwnow;Republic of Poland;54.167;14.7333\r\n"
                                               "305;200;320;440;440;Alexandria;Egypt;31.2;29.9\r\n";

// The logging-times windows on screen.
inline QList<TimestampsWindow *> timestampWindows()
{
    QList<TimestampsWindow *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<TimestampsWindow *>(w); t && t->isVisible())
            out.append(t);
    return out;
}

class LoggingTimesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kLoggingTimesZoneSet);
        ASSERT_TRUE(tmp.isValid());
        probe = bindProbe(tmp);
        Prompts::install(&prompts);
        main = startQuietMainWindow(tmp, kThreeStationListing, app);
        ASSERT_TRUE(main);
        ASSERT_EQ(main->stations()->numStations(), 3);
    }
    void TearDown() override
    {
        for (TimestampsWindow *w : timestampWindows())
            w->close();
        QApplication::processEvents();
        stopApp(app);
        Prompts::install(nullptr);
    }

    // Station `index` holds `times` in the library, with room for `capacity`.
    void script(int64_t index, const std::vector<uint32_t> &times, int64_t capacity)
    {
        main->stations()->setMaxCount(index, capacity);
        probe->setScript(
            {{"get_timestamps_for_station", {int64_t(times.size())}}},
            {{"get_timestamps_for_station[0]", {probe::hex(times.data(), times.size() * sizeof(uint32_t))}}});
    }

    static void bringToFront(QWidget *w)
    {
        w->activateWindow();
        QApplication::setActiveWindow(w);
        QApplication::processEvents();
    }

    TempAppFolders tmp;
    std::unique_ptr<probe::ProbeSession> probe;
    ScriptedPrompts prompts;
    std::unique_ptr<AppObject> app;
    MainWindow *main = nullptr;
};

} // namespace testsupport
