// KeptRun: where a live run (the SDR Interface's receiver or SDRplay stream,
// the Network Interface's relay) waits while no window shows it.  A window
// that closes during a run hands the run's owner to the session's live runs
// (keep); the next window of its kind takes it up again (takeUp).  The owner
// marks itself windowless meanwhile and deletes itself when its run ends.
//
// Header-only, over any QObject owner with hasRun() and setWindowless(bool).
// UI thread only.
#pragma once

#include <QObject>
#include <QString>

namespace KeptRun {

// The owner of type Run kept under `liveRuns`, or nullptr; one whose run has
// ended meanwhile is deleted, so that the window starts afresh.
template<class Run>
Run *takeUp(QObject &liveRuns)
{
    auto *kept = liveRuns.findChild<Run *>(QString(), Qt::FindDirectChildrenOnly);
    if (kept && !kept->hasRun()) {
        delete kept;
        kept = nullptr;
    }
    return kept;
}

// Keeps `run` under `liveRuns` while its run goes on; false (nothing done)
// when nothing runs, and the owner ends with its window.
template<class Run>
bool keep(Run &run, QObject &liveRuns)
{
    if (!run.hasRun())
        return false;
    run.setParent(&liveRuns);
    run.setWindowless(true);
    return true;
}

} // namespace KeptRun
