// Session: what the running program has learned that is not a setting: the
// station table it shares with the library, the station summary's state
// (heard stations, rising marks, sort), the unidentified stations, the signal
// time of the latest data, and the two run-time choices that are not stored
// (bytes to skip at the start of each I/Q recording, the sound device last
// chosen).
//
// The application object owns the one Session of the run and hands it, with
// the settings, the library binding and the prompts (AppContext), to every
// window that shows or changes it.  The station table is built by the main
// window's opening and given up when that window goes, so a window opened
// without a main window finds none.  UI thread only: the library raises the
// table's counts from its own threads through the table's atomic fields.
#pragma once

#include "model/DGPSStationsClass.h"
#include "model/StationSummary.h"
#include "model/UnidClass.h"

#include <QList>
#include <QString>

#include <memory>

class Session {
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The station table, or nullptr before the main window has built it.
    DGPSStationsClass *stations() const { return m_stations.get(); }
    void setStations(std::unique_ptr<DGPSStationsClass> table);

    // The summary's state; shared with the summary list that shows it.
    StationSummary &summary() const { return *m_summary; }
    const std::shared_ptr<StationSummary> &sharedSummary() const { return m_summary; }

    QList<std::shared_ptr<UnidClass>> unids;
    double currentTimeStamp = 0.0; // signal time, seconds since 1904
    qint64 dataOffset = 0;         // bytes skipped after opening each I/Q recording
    QString defaultSoundInputDevice;

private:
    std::unique_ptr<DGPSStationsClass> m_stations;
    std::shared_ptr<StationSummary> m_summary;
};
