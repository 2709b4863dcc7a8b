#!/usr/bin/env bash
# Sets up and builds the suite's programs (not the tests), then hands over to the
# launcher (build/bin/launcher), which starts the substitute exchange, the server
# Veldmark2 on it and the configuration client Veldmark2Net, and sees them to their
# end: Ctrl+C, SIGTERM and SIGHUP ask Veldmark2Net to close as its window's close
# does. Options after "--" go to the substitute exchange, with paths as the user gave
# them (resolved where the command was started).
# VELDMARK_RUN_BIN names another folder of programs built already (nothing is built);
# a relative one is taken from where the command was started.
set -euo pipefail
user_dir=$PWD
cd "$(dirname "$0")/.."

usage() {
  cat <<'TEXT'
usage: scripts/run.sh [--build-only] [-- PABXSIM_OPTIONS...]
  --build-only   build the programs into build/bin and stop
  -- ...         what follows goes to the substitute exchange, e.g.
                 scripts/run.sh -- --script pabxsim/demo.script
                 (build/bin/pabxsim --help lists its options)
TEXT
}
build_only=
sim_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --build-only) build_only=1 ;;
    --) shift; sim_args=("$@"); break ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

# The programs the README starts: a second start builds nothing.
bin=${VELDMARK_RUN_BIN:-}
case $bin in
  '' | /*) ;;
  *) bin=$user_dir/$bin ;;
esac
if [ -z "$bin" ]; then
  # A build tree made in another folder (the checkout moved, or its build/ copied)
  # cannot be built here: its configuration is made afresh in place.
  cache=build/CMakeCache.txt
  if [ -f "$cache" ]; then
    made_in=$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' "$cache")
    if [ -n "$made_in" ] && [ "$made_in" != "$PWD/build" ] && [ "$made_in" != "$(pwd -P)/build" ]; then
      echo "run.sh: build/ was made in $made_in; it is configured afresh here (its programs are built again)" >&2
      rm -rf build/CMakeCache.txt build/CMakeFiles
    fi
  fi
  VELDMARK_BUILD_TARGETS="launcher pabxsim_program Veldmark2 Veldmark2Net Veldmark2Lamp Veldmark2LCR Pocketprog cfgini locale_dbs" \
    scripts/setup.sh build -DVELDMARK_TESTS=OFF
  bin=build/bin
fi
[ -z "$build_only" ] || exit 0
bin=$(cd "$bin" && pwd)
if [ ! -x "$bin/launcher" ]; then
  echo "run.sh: $bin/launcher is missing: build it with scripts/run.sh --build-only" >&2
  exit 1
fi

# Back where the user stands: paths after "--" are the user's.
cd "$user_dir"
exec "$bin/launcher" --programs "$bin" -- ${sim_args[@]+"${sim_args[@]}"}
