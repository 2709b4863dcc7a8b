#!/usr/bin/env bash
# Sets up and builds the suite's programs (not the tests), then starts the substitute
# exchange on a pseudo-terminal, the server Veldmark2 connected to it, listening on
# a free high TCP port (set in the server's profile), and the configuration client
# Veldmark2Net pointed at that server (set in the client's settings), once the server
# listens; a server that ends at once (another copy runs) is reported and nothing else
# is started. Ctrl+C asks Veldmark2Net to close as its window's close does (unsaved work
# is asked about); a second Ctrl+C, or closing the client, stops all three.
# VELDMARK_RUN_BIN names another folder of programs built already (nothing is built).
set -euo pipefail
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
if [ -z "$bin" ]; then
  VELDMARK_BUILD_TARGETS="pabxsim_program Veldmark2 Veldmark2Net Veldmark2Lamp Veldmark2LCR Pocketprog cfgini locale_dbs" \
    scripts/setup.sh build -DVELDMARK_TESTS=OFF
  bin=build/bin
fi
[ -z "$build_only" ] || exit 0

# A TCP port nothing on this machine uses.
free_port() {
  local used port
  used=$(while read -r _ local _; do
           [ "$local" = local_address ] || echo $((16#${local##*:}))
         done < <(cat /proc/net/tcp /proc/net/tcp6 2>/dev/null))
  for _ in $(seq 100); do
    port=$((20000 + RANDOM % 40000))
    grep -qx "$port" <<<"$used" || { echo "$port"; return; }
  done
  echo "no free TCP port found" >&2
  return 1
}

# Sets KEY=VALUE in the [CONFIGURATION] section of the server's profile, keeping the rest.
set_profile() {
  local file=$1 key=$2 value=$3 tmp
  mkdir -p "$(dirname "$file")"
  touch "$file"
  tmp=$(mktemp)
  awk -v k="$key" -v v="$value" '
    /^\[/ { if (in_sec && !done) { print k "=" v; done = 1 } in_sec = ($0 == "[CONFIGURATION]") }
    in_sec && index($0, k "=") == 1 { if (!done) { print k "=" v; done = 1 } next }
    { print }
    END { if (!done) { if (!in_sec) print "[CONFIGURATION]"; print k "=" v } }' "$file" >"$tmp"
  mv "$tmp" "$file"
}

# Whether something listens on TCP port $1 (of any address).
listening() {
  local hex
  hex=$(printf ':%04X' "$1")
  awk -v p="$hex" '$4 == "0A" && substr($2, length($2) - 4) == p { found = 1 } END { exit !found }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

# Whether the server's standard error says another copy runs ("Veldmark2 è già in
# esecuzione. Processo N, porta TCP P.", in the server's language): "N P".
other_copy() {
  sed -n 's/^Veldmark2 .* \([0-9?][0-9]*\), .* \([0-9][0-9]*\)\.$/\1 \2/p' "$server_err" | tail -n 1
}

# Sends signal $1 to program $2 once it runs: until the forked shell has started the
# program, a signal would reach the shell's inherited trap and be lost.
signal_program() {
  local shell_exe
  shell_exe=$(readlink /proc/$$/exe)
  for _ in $(seq 100); do
    [ "$(readlink "/proc/$2/exe" 2>/dev/null)" != "$shell_exe" ] && break
    sleep 0.05
  done
  kill -"$1" "$2" 2>/dev/null
}

sim_pid=
server_pid=
client_pid=
sim_out=$(mktemp)
server_err=$(mktemp)
stop() {
  trap - EXIT INT TERM
  # Every one is stopped, whatever the one before ended with. The client is asked
  # nothing any more: this is the second Ctrl+C, or the client has ended.
  set +e
  [ -n "$client_pid" ] && signal_program KILL "$client_pid" && wait "$client_pid" 2>/dev/null
  [ -n "$server_pid" ] && signal_program TERM "$server_pid" && wait "$server_pid" 2>/dev/null
  [ -n "$sim_pid" ] && signal_program TERM "$sim_pid" && wait "$sim_pid" 2>/dev/null
  rm -f "$sim_out" "$server_err"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Each program runs in its own session: Ctrl+C in the terminal reaches this script
# only, which decides what each one is told.
# The exchange prints the path of its pseudo-terminal first.
setsid "$bin/pabxsim" ${sim_args[@]+"${sim_args[@]}"} >"$sim_out" &
sim_pid=$!
pty=
for _ in $(seq 50); do
  pty=$(head -n 1 "$sim_out")
  [ -n "$pty" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$pty" ]; then
  echo "the substitute exchange did not start" >&2
  exit 1
fi

port=$(free_port)
profile="${XDG_CONFIG_HOME:-$HOME/.config}/Velto Lirna/Veldmark2.ini"
set_profile "$profile" CHANNELAS "$port"
set_profile "$profile" COMPORT 1
# The lamp-field monitor finds the running server through its own profile.
monitor_profile="${XDG_CONFIG_HOME:-$HOME/.config}/Velto Lirna/Veldmark2Lamp.ini"
set_profile "$monitor_profile" CHANNELAS "$port"
set_profile "$monitor_profile" SERVERNAME 127.0.0.1

# The client connects to this server (its settings file keeps address and port).
"$bin/cfgini" --server 127.0.0.1 --port "$port" >/dev/null

echo "Substitute exchange on $pty (COM1)"
# What the server says on standard error goes to the terminal and, to tell why it
# ended, to a file.
VELDMARK_SERIAL_PORTS="$pty" setsid "$bin/Veldmark2" 2> >(exec setsid tee "$server_err" >&2) &
server_pid=$!
# Up once it listens: a few seconds at most. A second copy says so and ends (or, in
# an older build, waits on its box: it is ended on the way out).
say_other_copy() {
  local other
  other=$(other_copy)
  [ -n "$other" ] || return 1
  echo "Another Veldmark2 runs for this user (process ${other% *}, TCP port ${other#* }); nothing else is started." >&2
}
for _ in $(seq 100); do
  listening "$port" && break
  say_other_copy && exit 1
  if ! kill -0 "$server_pid" 2>/dev/null; then
    code=0
    wait "$server_pid" || code=$?
    server_pid=
    sleep 0.2 # what it said reaches the file
    say_other_copy && exit 1
    echo "Veldmark2 ended at once (exit code $code), so nothing else is started." >&2
    [ -s "$server_err" ] && echo "It said: $(cat "$server_err")" >&2
    exit 1
  fi
  sleep 0.1
done
if ! listening "$port"; then
  echo "Veldmark2 does not listen on TCP port $port after 10 s; nothing else is started." >&2
  exit 1
fi
echo "Veldmark2 listening on TCP port $port; its window is in the notification area."
echo "Veldmark2Net set to connect to 127.0.0.1, port $port (the exchange's password is 7482)."
setsid "$bin/Veldmark2Net" &
client_pid=$!
interrupts=0
on_interrupt() {
  interrupts=$((interrupts + 1))
  if [ "$interrupts" -gt 1 ]; then
    exit 130
  fi
  echo "Asking Veldmark2Net to close; Ctrl+C again stops all three at once." >&2
  signal_program TERM "$client_pid" || true
}
trap on_interrupt INT
echo "Ctrl+C asks Veldmark2Net to close (unsaved work is asked about); a second Ctrl+C, or closing Veldmark2Net, stops all three."
while :; do
  code=0
  wait "$client_pid" || code=$?
  # A Ctrl+C breaks the wait while the client still runs (its question is open).
  if [ "$code" -gt 128 ] && kill -0 "$client_pid" 2>/dev/null; then
    continue
  fi
  break
done
client_pid=
