// UpdateConfig: the update server, the program number it knows us by and the
// product's web page.  Build settings, kept in this one place: a packager
// points them elsewhere with -DMDGPS_UPDATE_SERVER=..., -DMDGPS_PROGRAM_NUMBER=...
// and -DMDGPS_WEB_PAGE=... on the compiler's command line.
//
// The server is a numeric IPv4 address (no name lookup), reached over plain
// HTTP on the default port.  No server is configured by default: until one
// exists, the check sends nothing.  The web page default is a placeholder.
#pragma once

#include <cstdint>

#ifndef MDGPS_UPDATE_SERVER
#define MDGPS_UPDATE_SERVER ""
#endif
#ifndef MDGPS_PROGRAM_NUMBER
#define MDGPS_PROGRAM_NUMBER 27
#endif
#ifndef MDGPS_WEB_PAGE
#define MDGPS_WEB_PAGE "https://www.example.com/merivane-dgps/"
#endif

namespace UpdateConfig {
// Address (and optionally ":port") of the update server; empty for none.
inline constexpr const char *serverAddress = MDGPS_UPDATE_SERVER;
// Four-digit program number of the query code.
inline constexpr int64_t programNumber = MDGPS_PROGRAM_NUMBER;
// Page opened by "Yes" in the update dialog and by the About dialog.
inline constexpr const char *webPage = MDGPS_WEB_PAGE;
} // namespace UpdateConfig
