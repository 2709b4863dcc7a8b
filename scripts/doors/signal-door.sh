#!/usr/bin/env bash
# A signal's disposition or mask is set only in platform/ (platform::SignalPipe, and platform::CloseOnSignals for the programs with a window); the files below are named with their own reason.
source "$DOORS_LIB"
# Set elsewhere on purpose, each for a reason of its own:
# - server/main.cpp: the server has no window to ask through; it ends its line and
#   sessions on its own closing signals and ignores the ones it must outlive.
# - tools/launcher/main.cpp: the run command ends the whole suite on Ctrl+C, TERM and
#   HUP, asking its programs through their doors; it ignores SIGPIPE from them.
# - tools/launcher/Launcher.cpp, pabxsim/ServerProcess.cpp: a started child's
#   dispositions put back to the default before it runs.
# - pabxsim/main.cpp: the substitute has no window; it blocks INT and TERM and takes
#   them with sigtimedwait between its script's steps.
# - pabxsim/line/LineLoop.cpp: its ppoll has no mask (nullptr), so it changes none.
# - tests/: the tests set and check their own process's dispositions.
# A signal blocked or taken by waiting (a mask, signalfd, sigwait, a wait given a mask
# of its own: ppoll, pselect, epoll_pwait) never reaches the door either.
allowed='^(platform/|tests/|server/main\.cpp:|tools/launcher/main\.cpp:|tools/launcher/Launcher\.cpp:|pabxsim/ServerProcess\.cpp:|pabxsim/main\.cpp:)'
calls='signal|bsd_signal|sysv_signal|sigset|sighold|sigignore|pthread_sigmask|sigprocmask|signalfd|sigwait|sigwaitinfo|sigtimedwait|sigsuspend'
door_calls "(SignalPipe|sigaction|(^|[^[:alnum:]_])($calls)[[:space:]]*\\()" "$allowed"
# A wait given a mask: its last argument is not nullptr, NULL or 0.
door_calls '(^|[^[:alnum:]_])(ppoll|pselect|epoll_pwait2?)[[:space:]]*\(' "$allowed" |
  grep -vE ',[[:space:]]*(nullptr|NULL|0)[[:space:]]*\)[[:space:]]*;' || true
door_takes "(sigaction|__sysv_signal|$calls|ppoll|pselect|epoll_pwait|epoll_pwait2)\$|platform::SignalPipe::" \
  "$allowed|^pabxsim/line/LineLoop\\.cpp: takes ppoll\$"
