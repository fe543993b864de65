#include "model/Session.h"

Session::Session() : m_summary(std::make_shared<StationSummary>()) {}

Session::~Session() = default;

void Session::setStations(std::unique_ptr<DGPSStationsClass> table) { m_stations = std::move(table); }
