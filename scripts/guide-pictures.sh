#!/usr/bin/env bash
# Makes the pictures of docs/guide.md again (docs/guide/*.png) from the programs' own
# windows, offscreen: the test build's cases that walk each step write them.
# Usage: scripts/guide-pictures.sh [BUILD_DIR]   (the test build, build-test by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-test}

# The test's picture, the guide's name for it; the cases that make them.
pictures=(
  connection-mode:connection-mode
  login:login
  program-data-receive:receive
  main-window-navigator-interni:extensions
  program-data-send:send
  CMainFrame_config_report:print
  tariff-page-no-district-prefix:tariffs-district-prefix
  tariff-page-bands:tariffs-bands
  calllog-page:call-log
  Veldmark2Lamp-e2e-calls:monitor
  CVeldmark2LCRDlg:lcr
  CDialConfig-bands:lcr-bands
  Pocketprog_CPocketprogDlg:handheld-login
  Pocketprog_CPocketprogDlg1:handheld-session
  CServerDlg:server
)
cases='ConnectDialogPictures\.EveryDialog|ProgramData\.TheDetailsFoldAwayAndTheDialogKeepsItsPlace'
cases+='|FrameEditors\.NavigatorShowsTheFoldersWithTheirPicturesAndItems|Reports\.NavigatorReportFolderOffersOnlyVisualizza'
cases+='|TariffPage\.WithoutADistrictPrefixNothingCanBeEdited|TariffPageBands\.BandsAreCheckedAndPlacedInOrder'
cases+='|CallLogE2E\.|MonitorProgramE2E\.LampsAndCallsFollowTheExchangeDumpAfterDump'
cases+='|LcrWindow\.MainWindowShowsItsPagesMenuAndToolBar|ProviderPage\.BandsAreRoundedSortedAndShownPerDayAndCategory'
cases+='|PocketprogWindow\.LoginChecksBeforeOpeningThePort|PocketprogOnExchange\.ReadEditWriteBackAndFindTheEditsInTheExchange'
cases+='|ServerWindow\.StartsHiddenInTheTrayWithItsTexts'
targets=(client_shell_connection_tests client_editors_tests client_shell_app_tests client_tariffs_tests
  client_calllog_e2e_tests monitor_e2e_tests lcr_windows_tests handheld_windows_tests server_windows_tests)

build_args=()
for t in "${targets[@]}"; do
  build_args+=(--target "$t")
done
cmake --build "$build" "${build_args[@]}"
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
(
  cd "$build"
  QT_QPA_PLATFORM=offscreen VELDMARK_SNAPSHOT_DIR=$shots \
    ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
    LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/../scripts/lsan.supp:print_suppressions=0} \
    UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    ctest -R "$cases" --output-on-failure --timeout 300
)
mkdir -p docs/guide
for p in "${pictures[@]}"; do
  cp "$shots/${p%%:*}.png" "docs/guide/${p#*:}.png"
done
echo "guide-pictures: ${#pictures[@]} pictures in docs/guide/"
