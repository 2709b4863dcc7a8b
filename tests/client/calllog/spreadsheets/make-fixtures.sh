#!/usr/bin/env bash
# Makes the re-saved call logs from calls.csv, a CSV the call-log page exported,
# with the spreadsheets themselves, headless, as a user who opens the file and
# saves it again as CSV. Run from this folder; needs LibreOffice Calc (7.4) and
# Gnumeric (1.12) from Debian.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" # the spreadsheets' own settings, fresh
mkdir -p "$HOME"

# LibreOffice in Italian. CSV filter options: separator ';' (59), text in '"' (34),
# UTF-8 (76), from line 1, column formats, language Italian (1040). Format 2 keeps
# a column as text; the standard format (1) reads numbers, dates and times.
libreoffice() { # output name, import column formats
  cp calls.csv "$tmp/in.csv"
  LANG=it_IT.UTF-8 LC_ALL=it_IT.UTF-8 soffice --headless \
    --infilter="CSV:59,34,76,1,$2,1040" \
    --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,1040' --outdir "$tmp/out" "$tmp/in.csv" >/dev/null 2>&1
  mv "$tmp/out/in.csv" "$1"
}
libreoffice calls-libreoffice.csv 1/1/2/1/3/1/4/1/5/1/6/1/7/1/8/1/9/1
libreoffice calls-libreoffice-text.csv 1/2/2/2/3/2/4/2/5/2/6/2/7/2/8/2/9/2

# Gnumeric's converter: its CSV reader, written back with ';' and its own quoting.
ssconvert -T Gnumeric_stf:stf_assistant -O 'separator=; quoting-mode=auto eol=windows' \
  calls.csv calls-gnumeric.csv 2>/dev/null
