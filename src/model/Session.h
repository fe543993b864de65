// Session: what the running program has learned that is not a setting: the
// station table it shares with the library, the station summary's state
// (heard stations, rising marks, sort), the unidentified stations, the signal
// time of the latest data, and the two run-time choices that are not stored
// (bytes to skip at the start of each I/Q recording, the sound device last
// chosen), and who holds the I/Q decoder and the signal time.  The live
// inputs with runs are the program's (app/LiveRuns), not the session's.
//
// The application object owns the one Session of the run and hands it, with
// the settings, the library binding and the prompts (AppContext), to every
// window that shows or changes it.  The station table is built at start-up,
// before any window opens, and kept for the run (a session that was never
// started has none).  UI thread only: the library raises the
// table's counts from its own threads through the table's atomic fields.
#pragma once

#include "model/IqDecoderHolder.h"
#include "model/SingleHolder.h"
#include "model/StationSummary.h"
#include "model/StationTable.h"
#include "model/UnidClass.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class Session {
public:
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // The station table, or nullptr before start-up has built it.
    StationTable *stations() const { return m_stations.get(); }
    void setStations(std::unique_ptr<StationTable> table);

    // The summary's state; shared with the summary list that shows it.
    StationSummary &summary() const { return *m_summary; }
    const std::shared_ptr<StationSummary> &sharedSummary() const { return m_summary; }

    // Who holds the one I/Q decoder (the recording queue or a live I/Q source).
    IqDecoderHolder &iqDecoder() { return m_iqDecoder; }

    QList<std::shared_ptr<UnidClass>> unids;

    // The signal time: seconds since 1904 of the latest data, 0 before any.
    // One run sets it at a time: the recording queue's (the time of the
    // recording being decoded) or the network relay's (the local clock while
    // SdrDx's stream is relayed).  A run takes it as a hold, which it keeps
    // until the run ends, however it ends; while one hold exists the other's
    // taking is refused (an empty hold), so that the two never take turns.
    // The time stays as last set.  setSignalTime is the only way to change it.
    enum class SignalTimeSource { None, Recordings, NetworkRelay };
    using SignalTimeHold = SingleHolder<SignalTimeSource>::Hold;
    [[nodiscard]] SignalTimeHold takeSignalTime(SignalTimeSource source) { return m_signalTimeHolder.acquire(source); }
    // Sets the time through the run's hold: false, and nothing changes, unless
    // `hold` is the one that holds it.
    bool setSignalTime(const SignalTimeHold &hold, double secondsSince1904);
    SignalTimeSource signalTimeSource() const { return m_signalTimeHolder.holder(); }
    // The signal time (read by the station map's title).
    double signalTime() const { return m_signalTime; }

    qint64 dataOffset = 0; // bytes skipped after opening each I/Q recording
    QString defaultSoundInputDevice;

private:
    std::unique_ptr<StationTable> m_stations;
    IqDecoderHolder m_iqDecoder;
    std::shared_ptr<StationSummary> m_summary;
    SingleHolder<SignalTimeSource> m_signalTimeHolder;
    double m_signalTime = 0.0;
};
