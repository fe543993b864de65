/*
 * Runs once at start-up and fills the session's station table from the user's list or the shipped
 * listing, then gives the library the table's address.
 */
#include "app/StationTableStartup.h"

#include "engine/BeaconCore.h"
#include "engine/DecodeSteps.h"
#include "model/AppContext.h"
#include "model/AppPaths.h"
#include "model/PreferencesRecord.h"
#include "model/Prompts.h"
#include "model/ResourceTexts.h"
#include "model/Session.h"
#include "model/StationTable.h"
#include "stations/StationListLoader.h"

#include <QByteArray>

#include <optional>

namespace StationTableStartup {

void build(const AppContext &ctx)
{
    DecodeSteps::passToLibrary(ctx.prefs, ctx.core);
    ctx.session.setStations(StationListLoader::createTable());
    StationTable &stations = *ctx.session.stations();
    // With no readable user list, the shipped listing is loaded silently; a user list instead
    // announces how many stations it gave and whether it overflowed.
    if (const std::optional<QByteArray> text = StationListLoader::readUserList(AppPaths::applicationFolder())) {
        const StationListLoader::Report report =
            StationListLoader::loadUserList(*text, ctx.prefs.ignoreStations, stations);
        ctx.prompts.message(StationListLoader::userListLoadedMessage(stations.numStations(), report.overflow));
    } else {
        StationListLoader::loadListing(dgpsStationListing().toUtf8(), ctx.prefs.ignoreStations, stations);
    }
    // The library keeps this address, so the table must stay in the session as long as the library
    // uses it.
    ctx.core.set_station_list(stations.libraryAddress());
}

} // namespace StationTableStartup
