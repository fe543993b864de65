#include "app/AppObject.h"

// The request for the latest version and the handling of its answer.
void AppObject::CheckForTheLatestVersion() {}
