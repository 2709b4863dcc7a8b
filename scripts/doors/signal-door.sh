#!/usr/bin/env bash
# A signal's disposition is set only in platform/ (platform::SignalPipe, and platform::CloseOnSignals for the programs with a window); the files below are named with their own reason.
source "$DOORS_LIB"
# Set elsewhere on purpose, each for a reason of its own:
# - server/main.cpp: the server has no window to ask through; it ends its line and
#   sessions on its own closing signals and ignores the ones it must outlive.
# - tools/launcher/main.cpp: the run command ends the whole suite on Ctrl+C, TERM and
#   HUP, asking its programs through their doors; it ignores SIGPIPE from them.
# - tools/launcher/Launcher.cpp, pabxsim/ServerProcess.cpp: a started child's
#   dispositions put back to the default before it runs.
# - tests/: the tests set and check their own process's dispositions.
door_calls '(SignalPipe|sigaction|(^|[^[:alnum:]_])signal\()' \
  '^(platform/|tests/|server/main\.cpp:|tools/launcher/main\.cpp:|tools/launcher/Launcher\.cpp:|pabxsim/ServerProcess\.cpp:)'
