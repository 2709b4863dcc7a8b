#!/usr/bin/env bash
# A printout to a file goes through platform::FilePrintout (made whole in memory, then written as every save is): no printer's output file and no PDF writer elsewhere.
# tests/ and bench/ may name a printer's output file: they stand in for the print
# dialog, where the user picks the file; the printout itself still opens the door.
source "$DOORS_LIB"
door_calls '(setOutputFileName|QPdfWriter)' '^(platform|tests|bench)/'
