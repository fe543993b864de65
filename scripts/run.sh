#!/usr/bin/env bash
# Installs what is needed, builds the program and its application folder (the
# program, the decoder library and the resource texts: no tests, no
# benchmarks, so the window opens after a fraction of the full build) and
# starts the program.  scripts/test.sh builds everything in the same build
# folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)" --target merivane-dgps beaconcore mdgps_resources
exec build/MerivaneDGPS/bin/merivane-dgps
