#!/usr/bin/env bash
# Makes the pictures of docs/guide.md again (docs/guide/*.png) from the programs' own
# windows, offscreen: the test build's cases that walk each step write them.
# Usage: scripts/guide-pictures.sh [BUILD_DIR]   (the test build, build-test by default;
# when it is not set up yet, it is set up as scripts/test.sh does)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}

# The test's picture, the guide's name for it; the cases that make them. The walks of
# tests/guide make theirs on the substitute exchange's state the guide's steps lead to.
pictures=(
  guide-connection-mode:connection-mode
  guide-login:login
  guide-receive:receive
  guide-extensions:extensions
  program-data-send:send
  guide-print:print
  guide-tariffs-district-prefix:tariffs-district-prefix
  guide-tariffs-bands:tariffs-bands
  guide-call-log:call-log
  guide-monitor:monitor
  CVeldmark2LCRDlg:lcr
  CDialConfig-bands:lcr-bands
  Pocketprog_guide-login:handheld-login
  Pocketprog_guide-session:handheld-session
  guide-server:server
)
cases='GuideClientWalk\.|GuideMonitorWalk\.|GuideHandheldWalk\.'
cases+='|ProgramData\.TheDetailsFoldAwayAndTheDialogKeepsItsPlace'
cases+='|LcrWindow\.MainWindowShowsItsPagesMenuAndToolBar|ProviderPage\.BandsAreRoundedSortedAndShownPerDayAndCategory'
targets=(guide_client_tests guide_monitor_tests guide_handheld_tests client_shell_connection_tests lcr_windows_tests)

if [ -f "$build/CMakeCache.txt" ]; then
  build_args=()
  for t in "${targets[@]}"; do
    build_args+=(--target "$t")
  done
  cmake --build "$build" "${build_args[@]}"
else
  # A fresh clone: the test build is set up as scripts/test.sh sets it up (its
  # packages, its options), with only what the pictures need built.
  echo "guide-pictures: no test build in $build yet: setting it up as scripts/test.sh does," \
    "building only the pictures' tests (scripts/test.sh builds and runs them all)" >&2
  VELDMARK_BUILD_TARGETS="${targets[*]}" scripts/setup.sh "$build" \
    -DCMAKE_BUILD_TYPE=Debug -DVELDMARK_SANITIZE=ON -DVELDMARK_TESTS=ON -DVELDMARK_BENCH=ON
fi
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
(
  cd "$build"
  QT_QPA_PLATFORM=offscreen VELDMARK_SNAPSHOT_DIR=$shots \
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
    LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/../scripts/lsan.supp:print_suppressions=0} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    ctest -R "$cases" --output-on-failure --timeout 420
)
mkdir -p docs/guide
for p in "${pictures[@]}"; do
  cp "$shots/${p%%:*}.png" "docs/guide/${p#*:}.png"
done
echo "guide-pictures: ${#pictures[@]} pictures in docs/guide/"
