#!/usr/bin/env bash
# Makes the spreadsheet fixtures from calls.csv (a call log the call-log page wrote)
# and provider.csv (a provider the tariff page exported), with the spreadsheets
# themselves, headless, as a user who opens the file and saves it again as CSV.
# Run from this folder; needs LibreOffice Calc (7.4) and Gnumeric (1.12) from Debian
# (apt-get install libreoffice-calc gnumeric) and python3. CI only reads the files.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" # the spreadsheets' own settings, fresh
mkdir -p "$HOME"

# The C library's locales of the settings used, built here: Gnumeric reads numbers,
# dates and times in the locale it runs in.
export LOCPATH="$tmp/locales"
mkdir -p "$LOCPATH"
for l in it_IT en_US; do
  localedef -i "$l" -f UTF-8 "$LOCPATH/$l.UTF-8"
done

# Column types of LibreOffice's CSV import for n columns: 1 standard (numbers,
# dates and times read as such), 2 text (kept as written), 4 a date day first.
types() { # n type [column type]...
  local n=$1 t=$2 out=""
  shift 2
  for ((c = 1; c <= n; c++)); do
    local ct=$t a=("$@")
    for ((k = 0; k < ${#a[@]}; k += 2)); do
      [ "${a[k]}" = "$c" ] && ct=${a[k + 1]}
    done
    out+="${out:+/}$c/$ct"
  done
  echo "$out"
}

# LibreOffice in the settings of the language: import options (separator ';', '"',
# Windows-1252, from line 1, column types, language 1040 Italian or 1033 English
# (USA)), then the export options: separator, text delimiter, character set
# (76 UTF-8, 1 Windows-1252), first line, -, language, quote all text cells, -, save
# cell contents as shown.
libreoffice() { # source output column-types language export-options (or "ods")
  local to="csv:Text - txt - csv (StarCalc):$5" ext=csv
  [ "$5" = ods ] && to=ods ext=ods
  local locale=it_IT.UTF-8
  [ "$4" = 1033 ] && locale=en_US.UTF-8
  cp "$1" "$tmp/in.csv"
  LC_ALL=$locale LANG=$locale soffice --headless --infilter="CSV:59,34,1,1,$3,$4" \
    --convert-to "$to" --outdir "$tmp/out" "$tmp/in.csv" >/dev/null 2>&1
  mv "$tmp/out/in.$ext" "$2"
}

# Gnumeric's CSV import has no separator option: ssconvert guesses one from the
# file. Given the file with tabs for ';' it reads the columns as the import dialog
# does when the user picks ';'; given the file as it is, it reads every line as one
# cell (the guess takes ',' or nothing), which is what a user who keeps the
# dialog's defaults gets.
gnumeric() { # input locale output export-options
  LC_ALL="$2" LANG="$2" ssconvert -T Gnumeric_stf:stf_assistant -O "$4" "$1" "$3" 2>/dev/null
}
as_tabs() { # file: ';' to tabs (the sources quote nothing)
  tr ';' '\t' <"$1" >"$tmp/$(basename "$1" .csv).tsv"
  echo "$tmp/$(basename "$1" .csv).tsv"
}
# The user moved columns before saving: each pair of columns (from 1) swapped.
swap_columns() { # source output a b [a b]...
  python3 - "$@" <<'EOF'
import sys
src, out, pairs = sys.argv[1], sys.argv[2], [int(v) - 1 for v in sys.argv[3:]]
lines = open(src, 'rb').read().split(b'\r\n')
result = []
for line in lines:
    f = line.split(b';')
    for a, b in zip(pairs[::2], pairs[1::2]):
        if max(a, b) < len(f):
            f[a], f[b] = f[b], f[a]
    result.append(b';'.join(f))
open(out, 'wb').write(b'\r\n'.join(result))
EOF
}

# --- call logs (9 columns: 1 line, 2 extension ... 6 date, 7 start, 8 duration)
text9=$(types 9 2)
std9=$(types 9 1)
# Italian, every column as text: every cell comes back as it was.
libreoffice calls.csv calls-libreoffice-text.csv "$text9" 1040 "59,34,76,1,,1040"
# Italian, the import's defaults: numbers lose their leading zeros, a long number
# comes back in exponent form.
libreoffice calls.csv calls-libreoffice.csv "$std9" 1040 "59,34,76,1,,1040"
# English (USA), ',' between fields, the dates read as dates day first and written
# in the settings' order (month first), not as shown (four-digit years).
libreoffice calls.csv calls-libreoffice-en-us.csv "$(types 9 2 6 4)" 1033 "44,34,76,1,,1033,false,true,false"
# The same for the log without its one call after the 12th: its dates cannot tell.
grep -v 18/05/2012 calls.csv >"$tmp/early.csv"
libreoffice "$tmp/early.csv" calls-libreoffice-en-us-early.csv "$(types 9 2 6 4)" 1033 "44,34,76,1,,1033,false,true,false"
# Tabs between fields and every text cell in quotes.
libreoffice calls.csv calls-libreoffice-tab.csv "$text9" 1040 "9,34,76,1,,1040,true"
# A note typed in a tenth column: its title on the title line, one note in a call's
# row; LibreOffice writes every row as wide as the widest.
sed -e 's/^\(Linea;.*\)\r$/\1;Nota\r/' -e 's/^\(42;82;.*\)\r$/\1;richiamare\r/' calls.csv >"$tmp/note.csv"
libreoffice "$tmp/note.csv" calls-libreoffice-note.csv "$(types 10 2)" 1040 "59,34,76,1,,1040"
# Line and extension, start and duration moved into each other's places.
swap_columns calls.csv "$tmp/moved.csv" 1 2 7 8
libreoffice "$tmp/moved.csv" calls-libreoffice-moved.csv "$text9" 1040 "59,34,76,1,,1040"
# Gnumeric, ';' picked: numbers and dates read as such, dates written year first.
gnumeric "$(as_tabs calls.csv)" it_IT.UTF-8 calls-gnumeric.csv 'separator=; quoting-mode=auto eol=windows'
# Gnumeric with the dialog's defaults (one cell a line), saved with CR line ends.
gnumeric calls.csv it_IT.UTF-8 calls-gnumeric-mac.csv 'separator=; quoting-mode=auto eol=mac'

# --- provider files (32 columns: 1 name, 2 access prefix, 3 table, 4 entry, then
# start, end, cost at answer and cost a minute of each weekday from Monday)
text32=$(types 32 2)
libreoffice provider.csv provider-libreoffice-utf8.csv "$text32" 1040 "59,34,76,1,,1040"
libreoffice provider.csv provider-libreoffice-comma.csv "$text32" 1033 "44,34,76,1,,1033"
libreoffice provider.csv provider-libreoffice-tab-quoted.csv "$text32" 1040 "9,34,1,1,,1040,true"
# The import's defaults: "0522" becomes 522, "-00" becomes 0, "08:00" 08:00:00.
libreoffice provider.csv provider-libreoffice.csv "$(types 32 1)" 1040 "59,34,76,1,,1040"
# Monday's two costs moved into each other's places.
swap_columns provider.csv "$tmp/moved.csv" 7 8
libreoffice "$tmp/moved.csv" provider-libreoffice-moved.csv "$text32" 1040 "59,34,76,1,,1040"
# Gnumeric, ';' picked: its quoting puts every text with a blank in quotes
# (PROVIDER;"PREFISSO PROVIDER";...), and the cells are read as numbers and times.
gnumeric "$(as_tabs provider.csv)" it_IT.UTF-8 provider-gnumeric.csv 'separator=; quoting-mode=auto eol=windows'
# Gnumeric's writer with every cell text (as its import dialog's "Text" format
# leaves them; here the cells come from LibreOffice's text import), UTF-8, CR only.
libreoffice provider.csv "$tmp/provider.ods" "$text32" 1040 ods
gnumeric "$tmp/provider.ods" it_IT.UTF-8 provider-gnumeric-text.csv 'separator=; quoting-mode=auto eol=mac charset=UTF-8'
# Gnumeric with the dialog's defaults: its guess splits at the commas of the costs.
gnumeric provider.csv it_IT.UTF-8 provider-gnumeric-onecolumn.csv 'separator=; quoting-mode=auto eol=windows'
