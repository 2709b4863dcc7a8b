#!/usr/bin/env bash
# Sets up and builds the suite's programs (not the tests), then hands over to the
# launcher (build/bin/launcher), which starts the substitute exchange, the server
# Veldmark2 on it and the configuration client Veldmark2Net, and sees them to their
# end: Ctrl+C, SIGTERM and SIGHUP ask Veldmark2Net to close as its window's close
# does. Options after "--" go to the substitute exchange, with paths as the user gave
# them (resolved where the command was started).
# VELDMARK_RUN_BIN names another folder of programs built already (nothing is built);
# a relative one is taken from where the command was started. One build at a time in
# build/; a signal during the build ends it.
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

# Every process below pid (its children, theirs ...), parents first; not the shell
# that asks (a command substitution is one of them).
descendants() {
  local -A kids=()
  local stat line ppid
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    line=${line##*) } # past the name, which may hold anything
    ppid=${line#* }
    ppid=${ppid%% *}
    kids[$ppid]+=" ${stat:6:-5}"
  done
  local queue=("$1") pid child
  while [ ${#queue[@]} -gt 0 ]; do
    pid=${queue[0]}
    queue=("${queue[@]:1}")
    for child in ${kids[$pid]:-}; do
      [ "$child" != "$BASHPID" ] || continue
      echo "$child"
      queue+=("$child")
    done
  done
}

# Whether a process runs (one ended and not yet reaped does not).
alive() {
  local line
  { read -r line <"/proc/$1/stat"; } 2>/dev/null || return 1
  line=${line##*) }
  [ "${line%% *}" != Z ]
}

# A signal to this command during its build ends the build (setup.sh, cmake, ninja
# and what they run): TERM to every process below this one, and to each one started
# meanwhile, until none runs; KILL to those still below it after ten seconds. Only
# what is below this command at that moment is signalled: an id noted earlier may
# be another program's by then. The build stays in this command's process group and
# session, so sudo can still ask for a password on the terminal.
step_pid=
stop_step() {
  trap '' INT TERM HUP
  local -A asked=()
  local pid tries left=
  if [ -n "$step_pid" ]; then
    echo "run.sh: interrupted: the build is stopped" >&2
    for tries in $(seq 100); do
      left=
      for pid in $(descendants $$); do
        alive "$pid" || continue
        left=1
        [ -z "${asked[$pid]:-}" ] || continue
        asked[$pid]=1
        kill -TERM "$pid" 2>/dev/null || true
      done
      [ -n "$left" ] || break
      sleep 0.1
    done
    if [ -n "$left" ]; then
      for pid in $(descendants $$); do
        kill -KILL "$pid" 2>/dev/null || true
      done
    fi
  fi
  exit "$1"
}
# Runs a command in the background and waits for it, so a signal is taken at once
# (a command in the foreground would hold a trap until it ends).
step() {
  "$@" &
  step_pid=$!
  local status=0
  wait "$step_pid" || status=$?
  step_pid=
  return "$status"
}

# The programs the README starts: a second start builds nothing.
bin=${VELDMARK_RUN_BIN:-}
case $bin in
  '' | /*) ;;
  *) bin=$user_dir/$bin ;;
esac
if [ -n "$bin" ] && [ -n "$build_only" ]; then
  echo "run.sh: VELDMARK_RUN_BIN is set ($bin), so nothing is built; unset it to build into build/bin" >&2
  exit 2
fi
if [ -z "$bin" ]; then
  trap 'stop_step 130' INT
  trap 'stop_step 143' TERM
  trap 'stop_step 129' HUP
  # One build at a time in build/: a second run command waits for the first's build
  # (and then finds that another Veldmark2 runs).
  mkdir -p build
  exec {build_lock}>build/.run.lock
  if ! flock -n "$build_lock"; then
    echo "run.sh: another run command is building in build/; waiting for it" >&2
    step flock "$build_lock"
  fi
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
    step scripts/setup.sh build -DVELDMARK_TESTS=OFF
  exec {build_lock}>&-
  trap - INT TERM HUP
  bin=build/bin
  [ -z "$build_only" ] || exit 0
elif [ ! -d "$bin" ]; then
  echo "run.sh: VELDMARK_RUN_BIN names $bin, which is not a folder: point it at a folder of built programs (build/bin) or unset it to build here" >&2
  exit 1
fi
bin=$(cd "$bin" && pwd)
if [ ! -x "$bin/launcher" ]; then
  if [ -n "${VELDMARK_RUN_BIN:-}" ]; then
    echo "run.sh: VELDMARK_RUN_BIN names $bin, which holds no launcher: point it at a folder of built programs (build/bin) or unset it to build here" >&2
  else
    echo "run.sh: $bin/launcher is missing after the build" >&2
  fi
  exit 1
fi

# Back where the user stands: paths after "--" are the user's.
cd "$user_dir"
exec "$bin/launcher" --programs "$bin" -- ${sim_args[@]+"${sim_args[@]}"}
