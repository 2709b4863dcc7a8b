# Shared by the door rules: door_calls PATTERN [ALLOWED] prints the lines of the C++
# sources below the current folder that match the extended regex PATTERN, less those
# whose path matches ALLOWED (an extended regex on "path:line: text"). Build folders
# and the planted bypasses of the rules' own tests are not the tree.
door_calls() {
  local pattern=$1 allowed=${2:-'^$'}
  grep -rnE --include='*.cpp' --include='*.h' --exclude-dir='build*' --exclude-dir=.git \
    --exclude-dir=doors "$pattern" . 2>/dev/null | sed 's|^\./||' | grep -vE "$allowed" || true
}
