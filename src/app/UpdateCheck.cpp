#include "app/AppObject.h"
#include "app/VersionCheck.h"

// One request for the latest version; the check handles the answer itself and
// is deleted when its request has ended.
void AppObject::checkForTheLatestVersion() { VersionCheck::checkForApplication(); }
