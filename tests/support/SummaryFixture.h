// A station table over a real 140000-byte block, filled the way the station
// list loader and the library fill it, for the summary tests.
#pragma once

#include "StationRows.h"

#include "model/StationTable.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>

using TestStation = testsupport::StationRow;
using TestTable = testsupport::StationRowTable;
