// PreferencesRecord: every setting of the program, in the order of the
// preferences file, under the names the rest of the program uses.  The
// application object derives from it and hands it to windows and commands
// (AppContext::prefs), which read and write ourLat, prefsSdrPort ...
// directly; nothing is notified of a change.  Whole numbers are 64-bit here although the file keeps 32 bits.
// Plain data, UI thread.
#pragma once

#include "model/AudioFileSettingsClass.h"

#include <QList>
#include <QString>
#include <QStringList>

struct PreferencesRecord {
    double ourLat = 0.0;       // listener, degrees north
    double ourLon = 0.0;       // listener, degrees east
    qint64 maxZCountError = 0; // Z-count tolerance, seconds
    qint64 zCountOffset = 0;   // Z-count offset, seconds
    qint64 halfKHzChannels = 0;  // 1: half-kHz channels too
    bool noUpdateCheck = false;
    qint64 lastUpdateCheckVersion = 0;        // version (without points) the user skipped
    bool allMsgTypes = false;                 // false: message types 6 and 9 only
    AudioFileSettingsClass audioFileSettings; // tunedFreq, bandwidth, deviceNumber persist
    qint64 minimumCountsToDisplay = 0;
    bool useSdrDx = false;
    qint64 sdrDxPort = 0;
    bool autoSave = false;
    qint64 prefsAMZoom = 0;
    qint64 prefsMapHeight = 0;
    qint64 prefsMapWidth = 0;
    double prefsMapLatCenter = 0.0;
    double prefsMapLonCenter = 0.0;
    bool prefsShowCountsInMap = false;
    bool prefsShowAllStationsInMap = false;
    QString prefsTCPSocketSDRAddress;
    qint64 prefsSdrDxUdpPort = 0;
    qint64 prefsTCPSocketSDRPort = 0;
    qint64 prefsUDPSocketPort = 0;
    qint64 prefsMinusFreq = 0; // decode step plan, Hz (may be negative)
    qint64 prefsPlusFreq = 0;
    qint64 prefsStepSize = 0;
    qint64 prefsSearchStep = 0;
    QString prefsIqMonitorDirectory;
    qint64 prefsFileWaitTime = 0; // seconds a new recording must stop growing
    QString prefsSdrIpAddress;
    qint64 prefsSdrPort = 0;
    qint64 prefsSdrIfGain = 0;
    qint64 prefsSdrRfGain = 0;
    qint64 prefsSdrSampleRateIndex = 0;
    QStringList prefsIgnoreStations;
    QString prefsIqDirectory;
    QString prefsDecodesDirectory;
    QList<qint64> unidsToHide; // hide keys, 0 .. 4294967295
    bool prefsSdrWatchdog = false;
};
