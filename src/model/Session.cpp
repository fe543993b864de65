/*
 * Keeps the run's station table and signal time; setSignalTime changes the time only through the
 * hold the holder counts as its own.
 */
#include "model/Session.h"

Session::Session() : m_summary(std::make_shared<StationSummary>()) {}

Session::~Session() = default;

void Session::setStations(std::unique_ptr<StationTable> table) { m_stations = std::move(table); }

bool Session::setSignalTime(const SignalTimeHold &hold, double secondsSince1904)
{
    if (!m_signalTimeHolder.isHeldBy(hold))
        return false;
    m_signalTime = secondsSince1904;
    return true;
}
