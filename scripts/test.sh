#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer (the benchmarks
# too, so they cannot rot), checks the changed lines' format, that no code goes round a
# door of the platform layer and that every test has a label, builds what the run command builds and checks that it holds every program the
# README starts, builds the fuzz targets with clang and runs each a moment from its seeds,
# then runs every test: each case in a process of its own, and beside them each test
# executable once whole with its cases shuffled (the tests named <executable>.shuffled,
# label shuffled; one whose cases take long runs so in shards, <executable>.shuffled.1of3
# and so on; a failure shows the seed, and --gtest_random_seed=<seed> repeats the
# order). Usage: scripts/test.sh [ctest options...]
set -euo pipefail
cd "$(dirname "$0")/.."
# No code goes round a door of the platform layer (scripts/doors/ lists the rules):
# what the sources show before the long build, what the objects take right after it.
scripts/check-doors.sh
scripts/setup.sh build-test -DCMAKE_BUILD_TYPE=Debug -DVELDMARK_SANITIZE=ON -DVELDMARK_TESTS=ON -DVELDMARK_BENCH=ON
scripts/check-doors.sh --objects build-test
scripts/check-format.sh
scripts/check-labels.sh build-test
# The run command's build step gives every program the README starts.
scripts/run.sh --build-only
scripts/check-readme-programs.sh build/bin

# The fuzz targets: only they (and the libraries they link) are built here.
VELDMARK_BUILD_TARGETS="fuzz_frame_receiver fuzz_record_reader fuzz_tariff_file fuzz_provider_csv fuzz_call_file" \
  scripts/setup.sh build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVELDMARK_FUZZ=ON -DVELDMARK_TESTS=ON
(cd build-fuzz && ctest --output-on-failure -L '^fuzz$')

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd build-test
# A case's own bound (300 s, tests/common/CaseBound.h) ends it first, naming it with
# every thread's stack; ctest's clock starts earlier, with the process, and its kill
# says nothing: its timeout stays well above the bound, room to print included.
ctest --output-on-failure -j"$(nproc)" --timeout 420 "$@"
