#!/usr/bin/env bash
# A signal or a limit for a child process goes through platform::signalChild (a live child only: the id of one that ended is 0, and kill(0) signals the whole group): no kill, killpg, sigqueue, prlimit or raw system call of its own elsewhere.
source "$DOORS_LIB"
# The id may come from anywhere (a QProcess's processId() a line before, a pid file):
# every such call is one. Allowed besides platform/ and tests/:
#  - tools/launcher/GroupStop.cpp: the run command ends the process groups of the
#    programs it started and the orphans it adopted, each id checked first (a program
#    still running, an orphan not yet reaped, never 0).
# A member of that name declared (void kill();) is no call. A raw system call
# (syscall) reaches any of them by number.
allowed='^(platform|tests)/|^tools/launcher/GroupStop\.cpp:'
door_calls '(^|[^[:alnum:]_:.>])(::)?(kill|killpg|sigqueue|tgkill|tkill|pidfd_send_signal|prlimit|prlimit64|syscall)[[:space:]]*\(' \
  "$allowed|^[^:]*:[0-9]+:[[:space:]]*(virtual[[:space:]]+)?void[[:space:]]+kill[[:space:]]*\("
door_takes '(kill|killpg|sigqueue|tgkill|tkill|pidfd_send_signal|prlimit|prlimit64|syscall)$' "$allowed"
