// A station table over a real block, filled row by row, for the tests of the
// stations-on-a-frequency list.
#pragma once

#include "StationRows.h"

#include "model/StationTable.h"

#include <cstdint>

using Station = testsupport::StationRow;
using RowTable = testsupport::StationRowTable;
