#!/usr/bin/env bash
# A file is removed through platform::RemoveFile, named in full: no remove, unlink, QFile::remove, QDir::remove or std::filesystem::remove of its own elsewhere, and none of a folder's listing (every *.trf of a folder is files nobody named).
source "$DOORS_LIB"
# Allowed besides platform/, tests/ and bench/ (the cases' fixtures in folders of their
# own):
#  - tools/locgen/: the translation tool run by the build, which makes its database
#    afresh in the build's folder (it links neither Qt nor platform/).
# std::remove over a range (its begin) is the algorithm, and a member of that name
# declared is no call.
allowed='^(platform|tests|bench)/|^tools/locgen/'
door_calls '(^|[^[:alnum:]_.>])(::|std::)?(remove|unlink|unlinkat)[[:space:]]*\(|QFile::moveToTrash|removeRecursively|(filesystem|fs)::remove(_all)?[[:space:]]*\(' \
  "$allowed|std::remove(_if)?\\([^;]*begin\\(|^[^:]*:[0-9]+:[[:space:]]*(static[[:space:]]+|virtual[[:space:]]+)*(bool|void|int)[[:space:]]+remove[[:space:]]*\\("
door_takes '(remove|unlink|unlinkat)$|QFile::remove\(|QFileDevice::remove\(|QFile::moveToTrash\(|QDir::remove\(|QDir::removeRecursively\(|QDir::rmpath\(|std::filesystem::remove(_all)?\(' \
  "$allowed"

# The door takes one name; a name taken from a folder's listing (a name filter, an
# iterator, glob) is a guess at whose file it is. Allowed besides the above:
#  - handheld/ImageFiles.cpp: Pocketprog's Delete All removes the images its question
#    named, one by one, and nothing listed after the question;
#  - settings/Utility.cpp: CUtility::DeleteFilesByExtension itself, which no program
#    calls (every call is found below).
listed='^(handheld/ImageFiles|settings/Utility)\.cpp'
listing='entryList|entryInfoList|QDirIterator|directory_iterator|(^|[^[:alnum:]_])(glob|readdir|readdir64|scandir|nftw|fts_read)[[:space:]]*\('
removing='RemoveFile[[:space:]]*\(|(^|[^[:alnum:]_])(remove|unlink|unlinkat)[[:space:]]*\('
if [ -z "${DOORS_SYMBOLS:-}" ]; then
  door_sources | grep -vE "$allowed|$listed" | while IFS= read -r source; do
    grep -qE "$listing" "$source" 2>/dev/null || continue
    grep -nHE "$removing" "$source" 2>/dev/null | grep -vE 'std::remove(_if)?\([^;]*begin\(' || true
  done
fi
door_taking 'platform::RemoveFile\(' | grep -vE "$allowed|$listed" | while IFS= read -r source; do
  awk -F'\t' -v s="$source" '$1 == s && $2 == "U" { print $3 }' "$DOORS_SYMBOLS" |
    grep -qE '^(QDir::entryList|QDir::entryInfoList|QDirIterator::|std::filesystem::(__cxx11::)?(recursive_)?directory_iterator|(glob|readdir|readdir64|scandir|nftw|fts_read)$)' &&
    echo "$source: takes platform::RemoveFile(QString const&) with a folder's listing"
done
door_calls 'DeleteFilesByExtension[[:space:]]*\(' "$allowed|^settings/Utility\\.(h|cpp):"
door_takes 'CUtility::DeleteFilesByExtension\(' "$allowed|^settings/Utility\\.cpp:"
