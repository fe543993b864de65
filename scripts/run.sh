#!/usr/bin/env bash
# Installs what is needed, builds the application folder and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
exec build/MerivaneDGPS/bin/merivane-dgps
