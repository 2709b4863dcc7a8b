# Shared by the door rules. A rule runs in one of two modes:
#  - on the sources (the default): door_calls PATTERN [ALLOWED] prints the lines of the
#    C++ sources below the current folder that match the extended regex PATTERN, less
#    those whose "path:line: text" matches ALLOWED. What a grep can show, before a build.
#  - on the objects (DOORS_SYMBOLS names the symbol table check-doors.sh made from a
#    build: "path<TAB>U|D<TAB>symbol", the symbols each source's object takes or
#    defines, demangled): door_takes PATTERN [ALLOWED] prints "path: takes symbol" for
#    each symbol an object takes that matches PATTERN, less the lines matching ALLOWED.
#    Every spelling that reaches a call shows there, whatever the source looks like.
# Each function does nothing in the other mode, so a rule states both and runs in either.

# The C++ sources of the tree: any folder but .git, a build (a folder holding a
# CMakeCache.txt) and the rules' own planted bypasses.
door_sources() {
  local prune=(-path ./.git -o -path ./tests/scripts/doors) cache
  while IFS= read -r cache; do
    prune+=(-o -path "$(dirname "$cache")")
  done < <(find . -path ./.git -prune -o -name CMakeCache.txt -print 2>/dev/null)
  find . \( "${prune[@]}" \) -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \
    -o -name '*.hh' -o -name '*.hxx' -o -name '*.cc' -o -name '*.cxx' -o -name '*.ipp' -o -name '*.inl' \
    -o -name '*.tpp' \) -print 2>/dev/null | sed 's|^\./||' | sort
}

door_calls() {
  [ -z "${DOORS_SYMBOLS:-}" ] || return 0
  local pattern=$1 allowed=${2:-'^$'}
  door_sources | xargs -r -d '\n' grep -nHE "$pattern" 2>/dev/null | grep -vE "$allowed" || true
}

door_takes() {
  [ -n "${DOORS_SYMBOLS:-}" ] || return 0
  local pattern=$1 allowed=${2:-'^$'}
  awk -F'\t' '$2 == "U" { print $1 ": takes " $3 }' "$DOORS_SYMBOLS" |
    grep -E ": takes ($pattern)" | grep -vE "$allowed" | sort -u || true
}

# The sources whose objects take a symbol matching PATTERN (objects mode; nothing else).
door_taking() {
  [ -n "${DOORS_SYMBOLS:-}" ] || return 0
  awk -F'\t' '$2 == "U" { print $1 "\t" $3 }' "$DOORS_SYMBOLS" | grep -E "	($1)" | cut -f1 | sort -u || true
}

# The sources whose objects define a symbol matching PATTERN (objects mode; nothing else).
door_defining() {
  [ -n "${DOORS_SYMBOLS:-}" ] || return 0
  awk -F'\t' '$2 == "D" { print $1 "\t" $3 }' "$DOORS_SYMBOLS" | grep -E "	($1)\$" | cut -f1 | sort -u || true
}
