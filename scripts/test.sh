#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test twice: in
# the caller's locale, then under de_DE.UTF-8, whose decimal separator is a
# comma, so that no number of a file, a file name or a field is read or
# written in the user's locale.  Fails when either run fails, or when
# de_DE.UTF-8 is still missing after the install step; the output ends
# with the summary of the second run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Without the comma locale the second run's locale tests would skip and the
# run would still say "100% tests passed": refuse instead.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "test.sh: the locale de_DE.UTF-8 is not available after scripts/install-deps.sh;" >&2
  echo "test.sh: the tests must also run under it (generate it with: localedef -i de_DE -f UTF-8 de_DE.UTF-8)" >&2
  exit 1
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$(nproc)"
cd build

status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
echo
if [ "$status" -ne 0 ]; then
  echo "test.sh: the run in the caller's locale FAILED (ctest exit status $status); running again under de_DE.UTF-8"
else
  echo "test.sh: the run in the caller's locale passed; running again under de_DE.UTF-8"
fi
echo
comma_status=0
LC_ALL=de_DE.UTF-8 QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600 \
  || comma_status=$?
if [ "$status" -ne 0 ]; then exit "$status"; fi
exit "$comma_status"
