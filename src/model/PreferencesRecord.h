// PreferencesRecord: every setting of the program, in the order of the
// preferences file, under the names the rest of the program uses.  The
// application object derives from it and hands it to windows and commands
// (AppContext::prefs), which read and write ourLat, sdrPort ...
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
    qint64 mapZoom = 0;
    qint64 mapHeight = 0;
    qint64 mapWidth = 0;
    double mapLatCenter = 0.0;
    double mapLonCenter = 0.0;
    bool showCountsInMap = false;
    bool showAllStationsInMap = false;
    QString tcpSocketSdrAddress;
    qint64 sdrDxUdpPort = 0;
    qint64 tcpSocketSdrPort = 0;
    qint64 udpSocketPort = 0;
    qint64 minusFreq = 0; // decode step plan, Hz (may be negative)
    qint64 plusFreq = 0;
    qint64 stepSize = 0;
    qint64 searchStep = 0;
    QString iqMonitorDirectory;
    qint64 fileWaitTime = 0; // seconds a new recording must stop growing
    QString sdrIpAddress;
    qint64 sdrPort = 0;
    qint64 sdrIfGain = 0;
    qint64 sdrRfGain = 0;
    qint64 sdrSampleRateIndex = 0;
    QStringList ignoreStations;
    QString iqDirectory;
    QString decodesDirectory;
    QList<qint64> unidsToHide; // hide keys, 0 .. 4294967295
    bool sdrWatchdog = false;
};
