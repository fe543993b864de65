#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Merivane DGPS.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-charts-dev libqt6opengl6-dev
  libgl-dev libxkbcommon-dev
  libfftw3-dev portaudio19-dev libasound2-dev
  libgtest-dev libgmock-dev
  gpsd-clients xvfb xauth xdotool dbus-daemon
  clang libclang-rt-dev
  locales python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# A freshly booted machine often runs its own apt job (daily update, unattended
# upgrades) for a few minutes: wait for its lock rather than fail.  apt-get
# waits on the dpkg lock by itself with DPkg::Lock::Timeout; the package lists'
# lock taken by `apt-get update` is waited for by trying again.
APT_WAIT_SECONDS=600
apt_get() {
  $SUDO apt-get -o DPkg::Lock::Timeout="$APT_WAIT_SECONDS" "$@"
}
apt_update() {
  local waited=0
  until apt_get update; do
    if [ "$waited" -ge "$APT_WAIT_SECONDS" ]; then
      echo "install-deps.sh: apt-get update still fails after ${APT_WAIT_SECONDS} s" >&2
      return 1
    fi
    echo "install-deps.sh: apt-get update failed (another apt job may hold its lock); trying again in 10 s" >&2
    sleep 10
    waited=$((waited + 10))
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt_update
  apt_get install -y --no-install-recommends "${missing[@]}"
fi

# The tests run a second time under a locale whose decimal separator is a
# comma (scripts/test.sh); generate it once.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
