#include "model/Session.h"

Session::Session() : m_summary(std::make_shared<StationSummary>()), m_liveRuns(std::make_unique<QObject>())
{
    m_liveRuns->setObjectName(QStringLiteral("liveRuns"));
}

Session::~Session()
{
    // The runs first: their holds give back into holders that still exist.
    m_liveRuns.reset();
}

void Session::setStations(std::unique_ptr<StationTable> table) { m_stations = std::move(table); }

bool Session::setSignalTime(const SignalTimeHold &hold, double secondsSince1904)
{
    if (!m_signalTimeHolder.isHeldBy(hold))
        return false;
    m_signalTime = secondsSince1904;
    return true;
}
