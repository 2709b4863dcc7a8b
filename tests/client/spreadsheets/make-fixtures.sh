#!/usr/bin/env bash
# Makes the spreadsheet fixtures from calls.csv (a call log the call-log page wrote)
# and provider.csv (a provider the tariff page exported), with the spreadsheets
# themselves, headless, as a user who opens the file and saves it again as CSV.
# Run from this folder; needs LibreOffice Calc (7.4) with its scripting bridge and
# Gnumeric (1.12) from Debian (apt-get install libreoffice-calc python3-uno gnumeric)
# and python3. CI only reads the files.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home" # the spreadsheets' own settings, fresh
mkdir -p "$HOME"

# The C library's locales of the settings used, built here: Gnumeric reads numbers,
# dates and times in the locale it runs in.
. "$(dirname "$0")/libreoffice-dialog.sh"
build_locales it_IT en_US fr_FR fr_CH de_CH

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

# The user's edits: cells set by line and column (from 1), Windows-1252.
edit_cells() { # source output line:column=value ...
  python3 - "$@" <<'EOF'
import sys
src, out, edits = sys.argv[1], sys.argv[2], sys.argv[3:]
lines = open(src, 'rb').read().split(b'\r\n')
for e in edits:
    where, value = e.split('=', 1)
    line, column = (int(v) - 1 for v in where.split(':'))
    f = lines[line].split(b';')
    f += [b''] * (column + 1 - len(f))
    f[column] = value.encode('cp1252')
    lines[line] = b';'.join(f)
open(out, 'wb').write(b'\r\n'.join(lines))
EOF
}
# The lines in a new order, as the user sorted them.
reorder_lines() { # source output line... (from 1; the lines after the last given stay)
  python3 - "$@" <<'EOF'
import sys
src, out, order = sys.argv[1], sys.argv[2], [int(v) - 1 for v in sys.argv[3:]]
lines = open(src, 'rb').read().split(b'\r\n')
open(out, 'wb').write(b'\r\n'.join([lines[k] for k in order] + lines[max(order) + 1:]))
EOF
}

# A sheet the user formatted: the file's cells as text, but the ones given, which are
# numbers shown with their decimals and groups of thousands in the language given
# (#.##0,00 in Italian, #,##0.00 and #,##0 in English, #'##0.00 in Swiss German),
# each in the sheet's language or its own, and with a currency before or after it
# when one is given (line:column=number:decimals[:language:country[:currency:place]]).
sheet() { # source output.fods language country cell...
  python3 - "$@" <<'EOF'
import sys
from xml.sax.saxutils import escape
src, out, lang, country = sys.argv[1:5]
nums = {}
for e in sys.argv[5:]:
    where, v = e.split('=', 1)
    l, c = (int(x) - 1 for x in where.split(':'))
    parts = v.split(':')
    la, co = (parts[2], parts[3]) if len(parts) > 3 else (lang, country)
    symbol, place = (parts[4], parts[5]) if len(parts) > 5 else ('', '')
    nums[(l, c)] = (parts[0], (int(parts[1]), la, co, symbol, place))
lines = open(src, 'rb').read().decode('cp1252').split('\r\n')
if lines and lines[-1] == '':
    lines.pop()
styles = sorted({s for _, s in nums.values()})
name = {s: f'N{k}' for k, s in enumerate(styles)}
x = ['<?xml version="1.0" encoding="UTF-8"?>',
     '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
     'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
     'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
     'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
     'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
     'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
     'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">',
     '<office:automatic-styles>']
for s in styles:
    d, la, co, symbol, place = s
    number = (f'<number:number number:decimal-places="{d}" number:min-decimal-places="{d}" '
              f'number:min-integer-digits="1" number:grouping="true"/>')
    if symbol:
        sym = (f'<number:currency-symbol number:language="{la}" number:country="{co}">{escape(symbol)}'
               '</number:currency-symbol>')
        gap = '<number:text> </number:text>'
        body = sym + gap + number if place == 'before' else number + gap + sym
        x.append(f'<number:currency-style style:name="{name[s]}" number:language="{la}" number:country="{co}">'
                 f'{body}</number:currency-style>')
    else:
        x.append(f'<number:number-style style:name="{name[s]}" number:language="{la}" number:country="{co}">'
                 f'{number}</number:number-style>')
    x.append(f'<style:style style:name="c{name[s]}" style:family="table-cell" style:data-style-name="{name[s]}"/>')
x.append('</office:automatic-styles><office:body><office:spreadsheet><table:table table:name="Foglio1">')
for l, line in enumerate(lines):
    x.append('<table:table-row>')
    for c, cell in enumerate(line.split(';')):
        if (l, c) in nums:
            value, s = nums[(l, c)]
            x.append(f'<table:table-cell table:style-name="c{name[s]}" office:value-type="float" '
                     f'office:value="{value}"/>')
        elif cell:
            x.append(f'<table:table-cell office:value-type="string"><text:p>{escape(cell)}</text:p></table:table-cell>')
        else:
            x.append('<table:table-cell/>')
    x.append('</table:table-row>')
x.append('</table:table></office:spreadsheet></office:body></office:document>')
open(out, 'w', encoding='utf-8').write('\n'.join(x))
EOF
}
# The formatted sheet saved as CSV by LibreOffice as shown.
formatted() { # source output language country export-options cell...
  local src=$1 out=$2 lang=$3 country=$4 options=$5
  shift 5
  sheet "$src" "$tmp/sheet.fods" "$lang" "$country" "$@"
  LC_ALL=it_IT.UTF-8 LANG=it_IT.UTF-8 soffice --headless \
    --convert-to "csv:Text - txt - csv (StarCalc):$options" --outdir "$tmp/out" "$tmp/sheet.fods" >/dev/null 2>&1
  mv "$tmp/out/sheet.csv" "$out"
}
# The same sheet saved by Gnumeric as shown ("preserve") in the settings of a locale:
# its groups of thousands are the C library's (’ in de_CH, a narrow no-break space
# in fr_FR).
gnumeric_formatted() { # source output locale export-options cell...
  local src=$1 out=$2 locale=$3 options=$4
  shift 4
  sheet "$src" "$tmp/sheet.fods" it IT "$@"
  LC_ALL=it_IT.UTF-8 LANG=it_IT.UTF-8 soffice --headless --convert-to ods --outdir "$tmp/out" "$tmp/sheet.fods" \
    >/dev/null 2>&1
  gnumeric "$tmp/out/sheet.ods" "$locale" "$out" "$options format=preserve"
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
# Gnumeric in English (USA), ';' picked: the dates it can read month first are read so
# and written year first (07/05/2012 becomes 2012/07/05), the others (18/05/2012) stay.
gnumeric "$(as_tabs calls.csv)" en_US.UTF-8 calls-gnumeric-en-us.csv 'separator=; quoting-mode=auto eol=windows'
# Gnumeric with the dialog's defaults (one cell a line), saved with CR line ends.
gnumeric calls.csv it_IT.UTF-8 calls-gnumeric-mac.csv 'separator=; quoting-mode=auto eol=mac'

# UTF-16 (Gnumeric's "Unicode"), every cell text.
libreoffice calls.csv "$tmp/calls.ods" "$text9" 1040 ods
gnumeric "$tmp/calls.ods" it_IT.UTF-8 calls-gnumeric-utf16.csv 'separator=; quoting-mode=auto eol=windows charset=UTF-16'
# The log as the page writes it in French (titles in the user's language), saved
# again in character sets that are not read: IBM-850 (4) and Mac Roman (2).
edit_cells calls.csv "$tmp/fr.csv" 3:1=Ligne 3:2=Poste 3:3=Type "3:4=Transféré" "3:5=Numéro" 3:6=Date \
  3:7=Heure "3:8=Durée" "3:9=Coût"
libreoffice "$tmp/fr.csv" calls-libreoffice-fr-ibm850.csv "$text9" 1036 "59,34,4,1,,1036"
libreoffice "$tmp/fr.csv" calls-libreoffice-fr-macroman.csv "$text9" 1036 "59,34,2,1,,1036"
# Costs a user formatted with English settings (#,##0.00 and #,##0), ',' between
# fields.
formatted calls.csv calls-libreoffice-en-us-costs.csv en US "44,34,76,1,,1033" 4:9=1234.5:2 7:9=1235:0
# Dates typed with dots and dashes, German and Italian style.
edit_cells calls.csv "$tmp/dates.csv" 4:6=7.5.2012 5:6=07.05.2012 6:6=18-05-2012 7:6=5-5-2012
libreoffice "$tmp/dates.csv" calls-libreoffice-dates.csv "$text9" 1040 "59,34,76,1,,1040"
# Sorted by "Tipo" with the column titles among the calls (E, N, Tipo, U, U).
reorder_lines calls.csv "$tmp/sorted.csv" 1 2 5 6 3 4 7
libreoffice "$tmp/sorted.csv" calls-libreoffice-sorted.csv "$text9" 1040 "59,34,76,1,,1040"
# Gnumeric, ';' picked, saved with its "preserve" format.
gnumeric "$(as_tabs calls.csv)" it_IT.UTF-8 calls-gnumeric-preserve.csv \
  'separator=; quoting-mode=auto eol=windows format=preserve'

# Costs a user formatted in the Swiss and French ways and with currencies, saved as
# shown: de_CH and fr_CH groups with an apostrophe, fr_FR with a no-break space (A0
# in Windows-1252), Gnumeric's with the C library's ’ (de_CH) and narrow no-break
# space (fr_FR), currencies before and after the number.
formatted calls.csv calls-libreoffice-de-ch-costs.csv de CH "59,34,1,1,,1040" 4:9=1234.5:2 \
  5:9=0.1:2:de:CH:CHF:before 6:9=1234.5:2:fr:CH:Fr.:before 7:9=1234.5:2:de:CH:CHF:after
formatted calls.csv calls-libreoffice-fr-fr-costs.csv fr FR "59,34,1,1,,1040" 4:9=1234.5:2 \
  5:9=0.1:2:fr:FR:€:after 6:9=1234.5:2:fr:FR:F:after 7:9=3.1:2:fr:FR:EUR:before
formatted calls.csv calls-libreoffice-currencies.csv en GB "59,34,76,1,,1040" 4:9=1234.5:2:en:IE:€:before \
  5:9=0.1:2:en:GB:£:before 6:9=1234.5:2:en:US:$:before 7:9=1234.5:2:de:DE:€:after
gnumeric_formatted calls.csv calls-gnumeric-fr-fr-costs.csv fr_FR.UTF-8 'separator=; quoting-mode=auto eol=windows' \
  4:9=1234.5:2 5:9=0.1:2:fr:FR:€:after 6:9=1234.5:2:fr:FR:€:after
gnumeric_formatted calls.csv calls-gnumeric-de-ch-costs.csv de_CH.UTF-8 'separator=; quoting-mode=auto eol=windows' \
  4:9=1234.5:2 5:9=0.1:2:de:CH:CHF:before 6:9=1234.5:2:de:CH:CHF:after
# ISO-8859-15 (22): its euro is A4, where Windows-1252 has ¤.
formatted calls.csv calls-libreoffice-iso8859-15.csv fr FR "59,34,22,1,,1040" 4:9=1234.5:2:fr:FR:€:after \
  5:9=0.1:2:fr:FR:€:after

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
# Gnumeric, ';' picked, saved with its "preserve" format.
gnumeric "$(as_tabs provider.csv)" it_IT.UTF-8 provider-gnumeric-preserve.csv \
  'separator=; quoting-mode=auto eol=windows format=preserve'
# Two providers in one file: a second export's rows pasted below the first
# ("Telefonia Est" 1066, with tables of the same names).
{
  cat provider.csv
  tail -n +3 provider.csv | LC_ALL=C sed 's/^Societ\xe0 Nord;1055;/Telefonia Est;1066;/'
} >"$tmp/two.csv"
libreoffice "$tmp/two.csv" provider-two-libreoffice.csv "$text32" 1040 "59,34,1,1,,1040"
# UTF-16 (LibreOffice's "Unicode", 65535) and ISO-8859-15 (22).
libreoffice provider.csv provider-libreoffice-utf16.csv "$text32" 1040 "59,34,65535,1,,1040"
libreoffice provider.csv provider-libreoffice-iso8859-15.csv "$text32" 1040 "59,34,22,1,,1040"
# A cost a user formatted with Italian settings (#.##0,00).
formatted provider.csv provider-libreoffice-cost.csv it IT "59,34,76,1,,1040" 3:7=1234.5:2
# A note in a column of its own, titled "NOTE".
edit_cells provider.csv "$tmp/note.csv" 1:33=NOTE "3:33=tariffa 2012"
libreoffice "$tmp/note.csv" provider-libreoffice-note.csv "$(types 33 2)" 1040 "59,34,76,1,,1040"
# Costs formatted in the Swiss and French ways and with currencies, as for the call log.
formatted provider.csv provider-libreoffice-de-ch-costs.csv de CH "59,34,1,1,,1040" 3:7=1234.5:2 \
  3:8=1.5:2:de:CH:CHF:before 4:7=10:2:fr:CH:Fr.:before 4:8=0.9:2:de:CH:CHF:after
formatted provider.csv provider-libreoffice-fr-fr-costs.csv fr FR "59,34,1,1,,1040" 3:7=1234.5:2 \
  3:8=1.5:2:fr:FR:€:after 4:7=10:2:fr:FR:F:after 4:8=0.9:2:en:US:$:before
gnumeric_formatted provider.csv provider-gnumeric-fr-fr-costs.csv fr_FR.UTF-8 \
  'separator=; quoting-mode=auto eol=windows' 3:7=1234.5:2 3:8=1.5:2:fr:FR:€:after
gnumeric_formatted provider.csv provider-gnumeric-de-ch-costs.csv de_CH.UTF-8 \
  'separator=; quoting-mode=auto eol=windows' 3:7=1234.5:2 3:8=1.5:2:de:CH:CHF:before
# Every cost formatted without decimals (#.##0): "1.500" may be 1,5 or 1500.
formatted provider.csv provider-libreoffice-undecided.csv it IT "59,34,76,1,,1040" 3:7=1500:0 3:8=2:0 \
  4:7=10:0 4:8=1:0 3:31=0:0 3:32=1:0
# Names with the signs where ISO-8859-15 and Windows-1252 differ, saved as ISO-8859-15.
edit_cells provider.csv "$tmp/names.csv" "3:1=Šárka Žiž € šž Œœ" "3:3=Locali Š" "7:4=-Locali Š"
libreoffice "$tmp/names.csv" provider-libreoffice-iso8859-15-names.csv "$text32" 1040 "59,34,22,1,,1040"
libreoffice "$tmp/names.csv" "$tmp/names.ods" "$text32" 1040 ods
gnumeric "$tmp/names.ods" it_IT.UTF-8 provider-gnumeric-iso8859-15.csv \
  'separator=; quoting-mode=auto eol=windows charset=ISO-8859-15'
# Without its "-00", Gnumeric's "preserve" save is read (522, 8:00, 10, 1,5), and said.
LC_ALL=C grep -a -v '^;;;-00;' provider.csv >"$tmp/no-00.csv"
gnumeric "$(as_tabs "$tmp/no-00.csv")" it_IT.UTF-8 provider-gnumeric-retyped.csv \
  'separator=; quoting-mode=auto eol=windows format=preserve'

# --- character sets. LibreOffice on Linux preselects "Unicode (UTF-8)" (76) when it
# opens a CSV file; the other sets a user may pick: 1 Windows-1252, 2 Mac Roman,
# 4 IBM-850.
libreoffice_charset() { # source output column-types import-charset export-options
  cp "$1" "$tmp/in.csv"
  LC_ALL=it_IT.UTF-8 LANG=it_IT.UTF-8 soffice --headless --infilter="CSV:59,34,$4,1,$3,1040" \
    --convert-to "csv:Text - txt - csv (StarCalc):$5" --outdir "$tmp/out" "$tmp/in.csv" >/dev/null 2>&1
  mv "$tmp/out/in.csv" "$2"
}
# An export of an earlier version (Windows-1252) opened with the preselected UTF-8 and
# saved: U+FFFD where its letters were ("Societ\u00E0" becomes "Societ\uFFFD").
libreoffice_charset provider.csv provider-libreoffice-opened-utf8.csv "$text32" 76 "59,34,76,1,,1040"
edit_cells calls.csv "$tmp/es.csv" "3:1=Línea" "3:2=Extensión" 3:3=Tipo 3:4=Transferida "3:5=Número" 3:6=Fecha \
  3:7=Hora "3:8=Duración" 3:9=Coste
libreoffice_charset "$tmp/es.csv" calls-libreoffice-es-opened-utf8.csv "$text9" 76 "59,34,76,1,,1040"
edit_cells calls.csv "$tmp/fr.csv" 3:1=Ligne 3:2=Poste 3:3=Type "3:4=Transféré" "3:5=Numéro" 3:6=Date \
  3:7=Heure "3:8=Durée" "3:9=Coût"
libreoffice_charset "$tmp/fr.csv" calls-libreoffice-fr-opened-utf8.csv "$text9" 76 "59,34,76,1,,1040"
# What the page exports now (UTF-8 behind its byte-order mark) opened the same way
# and saved: every letter stays.
python3 -c 'import sys; open(sys.argv[2], "wb").write(b"\xef\xbb\xbf" + open(sys.argv[1], "rb").read().decode("cp1252").encode())' \
  provider.csv "$tmp/utf8.csv"
libreoffice_charset "$tmp/utf8.csv" provider-libreoffice-export-utf8.csv "$text32" 76 "59,34,76,1,,1040"
# Names typed with Italian typography ("…" of the autocorrection, dashes, marks),
# Windows-1252 opened and saved as such.
edit_cells provider.csv "$tmp/typography.csv" "3:1=Telefonia™ L“Economica”" "3:3=Lun–Ven…" \
  "5:3=Casa•Ufficio—Tariffa†" "7:4=-Lun–Ven…"
libreoffice_charset "$tmp/typography.csv" provider-libreoffice-typography.csv "$text32" 1 "59,34,1,1,,1040"
# Names with capitals and letters inside words, saved in Mac Roman (2) and IBM-850 (4).
edit_cells provider.csv "$tmp/capitals.csv" "3:1=È Sera" "3:3=Àncora" "5:3=Mercàto" "7:4=-Àncora"
libreoffice_charset "$tmp/capitals.csv" provider-libreoffice-macroman.csv "$text32" 1 "59,34,2,1,,1040"
libreoffice_charset "$tmp/capitals.csv" provider-libreoffice-ibm850.csv "$text32" 1 "59,34,4,1,,1040"

# A table whose days are not all filled: one Monday band (0,12 at answer, 0,25 a
# minute), and no "-00" (which the "Standard" columns make a second "0").
edit_cells provider.csv "$tmp/monday.csv" 3:7=0,12 3:8=0,25 3:29= 3:30= 3:31= 3:32= 4:5= 4:6= 4:7= 4:8=
LC_ALL=C grep -a -v '^;;;-00;' "$tmp/monday.csv" >"$tmp/monday-no-00.csv"
libreoffice_defaults "$tmp/monday-no-00.csv" provider-libreoffice-split-monday.csv
# Every day of the week filled on the table's first line.
week=()
for ((d = 0; d < 7; d++)); do
  week+=("3:$((5 + 4 * d))=08:00" "3:$((6 + 4 * d))=18:59" "3:$((7 + 4 * d))=0,10" "3:$((8 + 4 * d))=0,75")
done
edit_cells provider.csv "$tmp/week.csv" "${week[@]}" 4:5= 4:6= 4:7= 4:8=
libreoffice_defaults "$tmp/week.csv" provider-libreoffice-split-week.csv
# The export as it stands keeps its "-00", which the "Standard" columns make a second
# "0" on the line before a band: the band's split is what the file is refused for.
edit_cells provider.csv "$tmp/after-00.csv" 3:5= 3:6= 3:7= 3:8= 3:29= 3:30= 3:31= 3:32= 4:5= 4:6= 4:7= 4:8= \
  7:5=08:00 7:6=18:59 7:7=0,12 7:8=0,25
libreoffice_defaults "$tmp/after-00.csv" provider-libreoffice-split-after-00.csv
# A call log whose costs a user wrote with a decimal comma, opened so: "0,10" becomes
# 0 and 10, the 10 past the last title. Its long number made shorter, so that no
# exponent form (which refuses the file by itself) hides what the split does.
edit_cells calls.csv "$tmp/comma-costs.csv" 4:9=0,10 7:9=3,10 7:5=00390212345
libreoffice_defaults "$tmp/comma-costs.csv" calls-libreoffice-split.csv

# --- The program's messages followed step by step, and the first-open defaults on
# files that have nothing to split. The same dialog as above, Ctrl+S after it.
# A provider whose "-00" stands alone in its table (Nazionali: 02, -00, -Locali).
edit_cells provider.csv "$tmp/alone-00.csv" 5:4=02
# The split's old advice done exactly: ';' alone, the columns left "Standard": 0522
# becomes 522, 02 becomes 2, and "-00" the prefix "0", which takes in every number.
libreoffice_dialog "$tmp/alone-00.csv" provider-libreoffice-semicolon.csv 59 ""
# Every step of the messages: ';' alone and every column "Testo": read as written.
libreoffice_dialog "$tmp/alone-00.csv" provider-libreoffice-semicolon-text.csv 59 "$text32"
# A provider without bands (Locali 0522 0523, Cellulari 335): the dialog's defaults
# split nothing, and take the zeros.
edit_cells provider.csv "$tmp/no-bands.csv" 3:5= 3:6= 3:7= 3:8= 3:29= 3:30= 3:31= 3:32= 4:5= 4:6= 4:7= 4:8= \
  5:3=Cellulari 5:4=335
LC_ALL=C grep -a -v -e '^;;;-00;' -e '^;;;-Locali;' "$tmp/no-bands.csv" >"$tmp/no-bands-only.csv"
libreoffice_defaults "$tmp/no-bands-only.csv" provider-libreoffice-no-bands-defaults.csv
libreoffice_dialog "$tmp/no-bands-only.csv" provider-libreoffice-no-bands-text.csv 59 "$text32"
# A call log "Salva" wrote (its long number shorter: no exponent form), opened with the
# defaults and with ';' alone, the columns "Standard"; and with every step.
edit_cells calls.csv "$tmp/short.csv" 7:5=00390212345
libreoffice_defaults "$tmp/short.csv" calls-libreoffice-defaults.csv
libreoffice_dialog "$tmp/short.csv" calls-libreoffice-semicolon.csv 59 ""
libreoffice_dialog "$tmp/short.csv" calls-libreoffice-semicolon-text.csv 59 "$text9"
# Today's exports (UTF-8 behind its mark) opened as Windows-1252 and saved in UTF-8: the
# mark comes back as the text "ï»¿"; and opened as the message says.
libreoffice_charset "$tmp/utf8.csv" provider-libreoffice-export-opened-1252.csv "$text32" 1 "59,34,76,1,,1040"
python3 -c 'import sys; open(sys.argv[2], "wb").write(b"\xef\xbb\xbf" + open(sys.argv[1], "rb").read().decode("cp1252").encode())' \
  "$tmp/fr.csv" "$tmp/fr-utf8.csv"
libreoffice_charset "$tmp/fr-utf8.csv" calls-libreoffice-fr-export-opened-1252.csv "$text9" 1 "59,34,76,1,,1040"
libreoffice_charset "$tmp/fr-utf8.csv" calls-libreoffice-fr-export-text.csv "$text9" 76 "59,34,76,1,,1040"
# A log of an earlier version (Windows-1252, French titles) opened as the refusal of its
# U+FFFD says: Windows-1252, ';' alone, every column "Testo".
libreoffice_charset "$tmp/fr.csv" calls-libreoffice-fr-1252-text.csv "$text9" 1 "59,34,76,1,,1040"
# The provider saved in IBM-850 opened as the notice of its other reading says: IBM-850,
# ';' alone, every column "Testo"; saved in UTF-8.
libreoffice_charset provider-libreoffice-ibm850.csv provider-libreoffice-ibm850-reopened.csv "$text32" 4 \
  "59,34,76,1,,1040"

# --- Cells typed by hand. LibreOffice remembers the dialog's last choice: ';' alone,
# the columns "Standard" (as the old advice left them), or every column "Testo" as the
# messages say. The user types into the sheet ('0522 behind an apostrophe, the usual
# way to keep a zero; or a new row below the data) and Ctrl+S keeps the format.
# Run through LibreOffice's own scripting (Debian's python3-uno, with /usr/bin/python3)
# and its own keyboard input: the keys go to the sheet's grid as a user's do (its
# test bridge, org.libreoffice.uitest.UITest), so each cell is parsed as typed, by its
# own format: a cell below the imported rows is "Standard" even where the columns
# were imported as "Testo". LO_LANGUAGE: 1040 Italian (the default) or 1033 English (USA).
libreoffice_typed() { # source output column-types line:column=typed...
  local src=$1 out=$2 columns=$3 language=${LO_LANGUAGE:-1040} locale=it_IT.UTF-8
  shift 3
  [ "$language" = 1033 ] && locale=en_US.UTF-8
  local options="59,34,76,1,$columns,$language,false,false,true,false,false,0,false,true"
  { printf '\xef\xbb\xbf' && iconv -f WINDOWS-1252 -t UTF-8 "$src"; } >"$tmp/in.csv"
  LC_ALL=$locale LANG=$locale /usr/bin/python3 - "$tmp" "$tmp/in.csv" "$tmp/typed.csv" "$options" "$@" <<'PY'
import os, subprocess, sys, time
import uno
from com.sun.star.beans import PropertyValue
tmp, src, out, options, edits = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
pipe = 'typed%d' % os.getpid()
office = subprocess.Popen(['soffice', '-env:UserInstallation=file://%s/typed-profile' % tmp, '--headless',
                           '--norestore', '--accept=pipe,name=%s;urp;' % pipe],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p
def cell(line, column):
    name = ''
    column += 1
    while column:
        column, rest = divmod(column - 1, 26)
        name = chr(ord('A') + rest) + name
    return '%s%d' % (name, line + 1)
try:
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
    for _ in range(600):
        try:
            ctx = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
            break
        except Exception:
            time.sleep(0.1)
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext('com.sun.star.frame.Desktop', ctx)
    csv = (prop('FilterName', 'Text - txt - csv (StarCalc)'), prop('FilterOptions', options))
    doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(src), '_blank', 0, csv)
    grid = smgr.createInstanceWithContext('org.libreoffice.uitest.UITest', ctx).getTopFocusWindow().getChild(
        'grid_window')
    for e in edits:
        where, text = e.split('=', 1)
        line, column = (int(v) - 1 for v in where.split(':'))
        grid.executeAction('SELECT', (prop('CELL', cell(line, column)),))
        grid.executeAction('TYPE', (prop('TEXT', text),))
        grid.executeAction('TYPE', (prop('KEYCODE', 'RETURN'),))
    doc.storeToURL(uno.systemPathToFileUrl(out), csv)
    doc.close(True)
    desktop.terminate()
finally:
    office.wait(timeout=120)
PY
  mv "$tmp/typed.csv" "$out"
}
# The same file saved on the other desktop system: its lines end in CR LF.
crlf() { # source output
  python3 -c 'import sys; open(sys.argv[2], "wb").write(open(sys.argv[1], "rb").read().replace(b"\n", b"\r\n"))' "$1" "$2"
}
# A provider with exclusions (Locali 0522, 0521, -00, -Nazionali; Nazionali 02, 06, 0),
# as the page exports it.
python3 - provider.csv "$tmp/zeros.csv" <<'EOF2'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:4]
lines[3] = lines[3].replace(b';;;0523;', b';;;0521;')
for lead in (b';;;-00', b';;;-Nazionali', b';;Nazionali;02', b';;;06', b';;;0'):
    lines.append(lead + b';' * 28)
open(sys.argv[2], 'wb').write(b'\r\n'.join(lines) + b'\r\n')
EOF2
# '0522 typed over 522; a new '0533 typed under the last table (Nazionali).
libreoffice_typed "$tmp/zeros.csv" provider-libreoffice-typed-0522.csv "" "3:4='0522"
libreoffice_typed "$tmp/zeros.csv" provider-libreoffice-typed-0533.csv "" "10:4='0533"
crlf provider-libreoffice-typed-0522.csv provider-libreoffice-typed-0522-crlf.csv
crlf provider-libreoffice-typed-0533.csv provider-libreoffice-typed-0533-crlf.csv
# The call log (its long number shorter) with '0612345678 typed over the mobile number:
# one number with its zero, the three others without.
libreoffice_typed "$tmp/short.csv" calls-libreoffice-typed.csv "" "5:5='0612345678"
crlf calls-libreoffice-typed.csv calls-libreoffice-typed-crlf.csv

# --- A provider of mobile prefixes alone (Cellulari 3, 34), as the page exports it,
# its lines ended in LF by a conversion; and opened with ';' alone, the columns
# "Standard", and saved: no prefix has a zero to lose.
python3 - provider.csv "$tmp/mobile.csv" <<'EOF2'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:2]
band = b'08:00;18:59;0,15;0,25' + b';' * 24
lines += [b'Mobile Sud;1077;Cellulari;3;' + band, b';;;34' + b';' * 28]
open(sys.argv[2], 'wb').write(b'\r\n'.join(lines) + b'\r\n')
EOF2
tr -d '\r' <"$tmp/mobile.csv" >provider-mobile-lf.csv
libreoffice_dialog "$tmp/mobile.csv" provider-libreoffice-mobile.csv 59 ""

# --- A person's provider written in capitals, saved in IBM-850 (4) and Mac Roman (2).
edit_cells provider.csv "$tmp/capitals-850.csv" "3:1=SOCIETÀ NORD" "3:3=CITTÀ" "5:3=PIÙ CARE" "7:4=-CITTÀ"
libreoffice_charset "$tmp/capitals-850.csv" provider-libreoffice-ibm850-capitals.csv "$text32" 1 "59,34,4,1,,1040"
edit_cells provider.csv "$tmp/capitals-mac.csv" "3:1=PERCHÉ NO" "3:3=CAFFÈ" "5:3=PIÙ CARE" "7:4=-CAFFÈ"
libreoffice_charset "$tmp/capitals-mac.csv" provider-libreoffice-macroman-capitals.csv "$text32" 1 "59,34,2,1,,1040"

# --- Zeros a spreadsheet takes, whoever made the file and whatever its line ends: each
# read right, refused naming its rows, or read naming the rows that may have lost them.
# The export opened as every message says (';' alone, every column "Testo"), a new
# table typed below its last row ("Emilia", 0533, 0534): the new cells are "Standard"
# and keep 533 and 534. In English (USA), one prefix typed under the last table.
libreoffice_typed provider.csv provider-libreoffice-text-new-table.csv "$text32" 8:3=Emilia 8:4=0533 9:4=0534
LO_LANGUAGE=1033 libreoffice_typed provider.csv provider-libreoffice-text-new-prefix-en-us.csv "$text32" 8:4=0533
# Another's provider, as the page exports it: Telefonia Est, Locali 0522 without the
# international calls (-00), Internazionali 00 without Italy's own 0039, Cellulari 3.
python3 - provider.csv "$tmp/est.csv" <<'EOF2'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:2]
band = b'08:00;18:59;0,15;0,25' + b';' * 24
lines += [b'Telefonia Est;1066;Locali;0522;' + band, b';;;-00' + b';' * 28, b';;Internazionali;00;' + band,
          b';;;-0039' + b';' * 28, b';;Cellulari;3;' + band]
open(sys.argv[2], 'wb').write(b'\r\n'.join(lines) + b'\r\n')
EOF2
# Opened with ';' alone and the columns "Standard", '0522 typed over the 522 they made:
# the "0" that "-00" became takes 0522 in; so "0" and "-39" of Internazionali are no
# more shown as written by anything. Saved on this system (LF) and the other (CR LF).
libreoffice_typed "$tmp/est.csv" provider-libreoffice-est-typed.csv "" "3:4='0522"
crlf provider-libreoffice-est-typed.csv provider-libreoffice-est-typed-crlf.csv
# So opened without a cell typed, saved on the other system: 522 shows it.
libreoffice_dialog "$tmp/est.csv" "$tmp/est-standard.csv" 59 ""
crlf "$tmp/est-standard.csv" provider-libreoffice-est-crlf.csv
# International tables alone (Internazionali 00, Italia 0039), so opened and saved on
# the other system: "0" and "39", each what the plan allows both ways.
python3 - provider.csv "$tmp/international.csv" <<'EOF2'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:2]
band = b'08:00;18:59;0,15;0,25' + b';' * 24
lines += [b'Telefonia Est;1066;Internazionali;00;' + band, b';;Italia;0039;' + band]
open(sys.argv[2], 'wb').write(b'\r\n'.join(lines) + b'\r\n')
EOF2
libreoffice_dialog "$tmp/international.csv" "$tmp/international-standard.csv" 59 ""
crlf "$tmp/international-standard.csv" provider-libreoffice-international-crlf.csv
# Mobile prefixes beside Italy's own 0039 (Cellulari 3, 34; Italia 0039), as the page
# exports it (CR LF, never opened in a spreadsheet) and with its line ends made LF.
python3 - provider.csv "$tmp/mobile-0039.csv" <<'EOF2'
import sys
lines = open(sys.argv[1], 'rb').read().split(b'\r\n')[:2]
band = b'08:00;18:59;0,15;0,25' + b';' * 24
lines += [b'Mobile Sud;1077;Cellulari;3;' + band, b';;;34' + b';' * 28, b';;Italia;0039;' + band]
open(sys.argv[2], 'wb').write(b'\r\n'.join(lines) + b'\r\n')
EOF2
cp "$tmp/mobile-0039.csv" provider-mobile-0039.csv
tr -d '\r' <"$tmp/mobile-0039.csv" >provider-mobile-0039-lf.csv
# A log of calls to Genoa's 0105512345, 3351234567 and Turin's 0112345678 (and a
# mobile 3471234567), saved by "Salva" and opened with ';' alone, the columns
# "Standard": 105512345 begins as the carrier's code 1055 but carries no number,
# 112345678 as the emergency numbers, whatever tariffs the page holds.
edit_cells "$tmp/short.csv" "$tmp/carrier.csv" 4:5=0105512345 6:5=0112345678 7:5=3471234567
libreoffice_dialog "$tmp/carrier.csv" calls-libreoffice-carrier-semicolon.csv 59 ""
# A log of mobile numbers alone, so opened: nothing lost, whatever tariffs the page holds.
edit_cells "$tmp/short.csv" "$tmp/mobile-calls.csv" 4:5=3471234567 6:5=3201234567 7:5=3331234567
libreoffice_dialog "$tmp/mobile-calls.csv" calls-libreoffice-mobile-semicolon.csv 59 ""

# --- An office's call log and provider file as the pages write them (calls-office.csv,
# provider-office.csv): calls and prefixes abroad (France, Spain, Slovenia, Switzerland,
# the United Kingdom, Germany, the United States, Italy's own 0039), services (800, 199,
# 892), Milan, Rome, Florence, Brescia, Como, Bergamo and mobile numbers. Each opened
# with LibreOffice's usual choices and saved: the first-open defaults, ';' alone with
# the columns "Standard", every step of the messages (';' alone, every column "Testo").
libreoffice_defaults calls-office.csv calls-office-defaults.csv
libreoffice_dialog calls-office.csv calls-office-semicolon.csv 59 ""
libreoffice_dialog calls-office.csv calls-office-text.csv 59 "$text9"
libreoffice_defaults provider-office.csv provider-office-defaults.csv
libreoffice_dialog provider-office.csv provider-office-semicolon.csv 59 ""
libreoffice_dialog provider-office.csv provider-office-text.csv 59 "$text32"
# The rows the messages name typed back as they say: each as it was, behind an
# apostrophe, then Ctrl+S. In the sheet opened with ';' alone and "Standard" columns;
# and in the file saved so, opened again by every step (its cells are "Testo", and keep
# the apostrophe typed).
office_calls=()
for row in 4:0033142685300 5:0034911234567 6:0038614567890 7:0041446681800 8:00442079460958 9:004930123456 \
  10:0012125551234 11:00390612345678 12:800123456 13:199123456 14:0212345678 15:0612345678 16:0551234567 \
  17:0301234567 18:031123456 19:035123456; do
  office_calls+=("${row%%:*}:5='${row#*:}")
done
office_prefixes=()
for row in 3:0033 4:0034 5:0044 6:02 7:06 8:055 9:030 10:031 11:035 12:800 13:892 14:3; do
  office_prefixes+=("${row%%:*}:4='${row#*:}")
done
libreoffice_typed calls-office.csv calls-office-typed.csv "" "${office_calls[@]}"
libreoffice_typed provider-office.csv provider-office-typed.csv "" "${office_prefixes[@]}"
libreoffice_typed calls-office-semicolon.csv calls-office-semicolon-text-typed.csv "$text9" "${office_calls[@]}"
libreoffice_typed provider-office-semicolon.csv provider-office-semicolon-text-typed.csv "$text32" \
  "${office_prefixes[@]}"
# The files typed back, opened again with ';' alone and the columns "Standard" (what
# LibreOffice offers from the last opening) and saved: the zeros typed go again; and
# opened again by every step.
libreoffice_dialog calls-office-typed.csv calls-office-typed-semicolon.csv 59 ""
libreoffice_dialog calls-office-typed.csv calls-office-typed-text.csv 59 "$text9"
libreoffice_dialog provider-office-typed.csv provider-office-typed-semicolon.csv 59 ""
libreoffice_dialog provider-office-typed.csv provider-office-typed-text.csv 59 "$text32"
