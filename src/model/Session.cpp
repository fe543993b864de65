#include "model/Session.h"

Session::Session() : m_summary(std::make_shared<StationSummary>()) {}

Session::~Session() = default;

void Session::setStations(std::unique_ptr<StationTable> table) { m_stations = std::move(table); }

bool Session::setSignalTime(SignalTimeSource source, double secondsSince1904)
{
    if (source == SignalTimeSource::None)
        return false;
    if (m_signalTimeSource == SignalTimeSource::None)
        m_signalTimeSource = source;
    else if (m_signalTimeSource != source)
        return false;
    m_signalTime = secondsSince1904;
    return true;
}

void Session::releaseSignalTime(SignalTimeSource source)
{
    if (m_signalTimeSource == source)
        m_signalTimeSource = SignalTimeSource::None;
}
