#!/usr/bin/env bash
# The manual page keeps up with the program: every option `brindle --help` lists has its entry, and
# the page formats without a warning.
#   manual_page_test.sh BRINDLE MANUAL_PAGE
set -u
brindle=$1 page=$2
fail=0
options=$("$brindle" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "FAIL: no options in --help"; exit 1; }
# An entry is a tagged paragraph (.TP) whose tag line is the option, in roff's \- spelling.
entries=$(grep -A1 '^\.TP' "$page" | sed 's/\\-/-/g')
for option in $options; do
  grep -qE -- "^\.(B|BI|BR) $option( |$)" <<<"$entries" || { echo "FAIL: $option has no entry in $page"; fail=1; }
done
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || { echo "FAIL: $page formats with warnings:"; echo "$warnings"; fail=1; }
fi
exit $fail
