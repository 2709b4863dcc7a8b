#!/usr/bin/env bash
# Installs the Debian packages the suite needs (only the missing ones), then
# configures and builds. Usage: scripts/setup.sh [BUILD_DIR] [extra cmake options...]
# VELDMARK_BUILD_TARGETS (space separated) builds only those targets;
# CMAKE_BUILD_PARALLEL_LEVEL sets how many compilations run at once (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxkbcommon-dev
  libsqlite3-dev libmad0-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core fonts-liberation
  poppler-utils clang-format xvfb xdotool x11-utils qt6-l10n-tools
  # The programs' windows under a window manager without a notification area.
  openbox
  # The server's close on a lost Wayland display, tested on a headless compositor.
  weston qt6-wayland
)
# The fuzz targets build with clang and its libFuzzer.
for arg in "$@"; do
  if [ "$arg" = "-DVELDMARK_FUZZ=ON" ]; then
    packages+=(clang libclang-rt-dev)
  fi
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
targets=()
for t in ${VELDMARK_BUILD_TARGETS:-}; do
  targets+=(--target "$t")
done
cmake --build "$build_dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${targets[@]}"
