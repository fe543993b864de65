// StationTableStartup: builds the run's one station table at start-up,
// before any window opens.  It hands the decode step plan to the library,
// builds the table from the user's "dgps_station_list.txt" beside the
// application (announcing how many stations it gave) or else from the shipped
// listing, puts it in the session and hands its block to the library.  The
// table then stays in the session for the rest of the run, whatever windows
// come and go.
//
// A plain function; the application object calls it from start(), UI thread.
// The library's errors pass through (the table is not built then).
#pragma once

struct AppContext;

namespace StationTableStartup {
void build(const AppContext &ctx);
} // namespace StationTableStartup
