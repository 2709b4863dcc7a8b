#!/usr/bin/env bash
# A signal or a limit for a child process goes through platform::signalChild (a live child only: the id of one that ended is 0, and kill(0) signals the whole group).
source "$DOORS_LIB"
door_calls '(kill|prlimit)[[:space:]]*\([^;]*processId\(\)' '^platform/'
