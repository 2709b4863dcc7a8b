# Shared by the fixture scripts beside it (sourced; they set $tmp, a folder of their
# own): the C library's locales LibreOffice runs in, the column types of its CSV
# import, and its import dialog followed by Ctrl+S.

# The locales given, built under $tmp/locales (LOCPATH).
build_locales() { # locale...
  export LOCPATH="$tmp/locales"
  mkdir -p "$LOCPATH"
  for l in "$@"; do
    localedef -i "$l" -f UTF-8 "$LOCPATH/$l.UTF-8"
  done
}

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

# --- LibreOffice's first-open dialog as it comes on Linux: Tab, Semicolon and Comma
# ticked (9/59/44), UTF-8 (76), every column "Standard" (numbers read as such),
# special numbers and formulas not detected: the options string the dialog hands on.
# Each cost is split at its decimal comma ("0,12" into 0 and 12). Then Ctrl+S, "Use
# Text CSV Format": the save takes the same options, and of the three separators it
# writes ',' (UTF-8 without a byte-order mark, LF line ends). The source is given as
# the export writes a name outside ASCII: UTF-8 with its byte-order mark. A profile of
# its own, so that no other LibreOffice running takes the conversion.
libreoffice_dialog() { # source output separators column-types
  local options="$3,34,76,1,$4,1040,false,false,true,false,false,0,false,true"
  { printf '\xef\xbb\xbf' && iconv -f WINDOWS-1252 -t UTF-8 "$1"; } >"$tmp/in.csv"
  LC_ALL=it_IT.UTF-8 LANG=it_IT.UTF-8 soffice -env:UserInstallation="file://$tmp/profile" --headless \
    --infilter="CSV:$options" --convert-to "csv:Text - txt - csv (StarCalc):$options" --outdir "$tmp/out" \
    "$tmp/in.csv" >/dev/null 2>&1
  mv "$tmp/out/in.csv" "$2"
}
libreoffice_defaults() { # source output
  libreoffice_dialog "$1" "$2" 9/59/44 ""
}
