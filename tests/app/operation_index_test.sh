#!/usr/bin/env bash
# The index of docs/architecture.md ("Where each operation lives") against the sources: every file or
# folder it names exists under src/, and every name in camel case it lists (an operation, a record, a
# member, with or without the trailing underscore of a private member) is found as a word in the files
# of its line (a header with its source beside it), or of the line above for a line that goes on naming.
# Text in parentheses is a note: its names are not looked for and its paths only have to exist.
#
#   operation_index_test.sh PROJECT_DIR
set -euo pipefail
root=$(cd "${1:?project folder}" && pwd)
doc=$root/docs/architecture.md
src=$root/src
failures=0
fail() { echo "operation index: $*" >&2; failures=$((failures + 1)); }

# The fenced block under the section's title.
block=$(awk '/^## Where each operation lives/{in_section=1; next}
             in_section && /^```/{ if (fenced) exit; fenced=1; next }
             in_section && fenced' "$doc")
[ -n "$block" ] || { echo "operation index: no index in $doc" >&2; exit 1; }

files=()
entries=0
while IFS= read -r line; do
  [ -n "${line// /}" ] || continue
  # Paths: layer/..., a file (sceneN standing for every scene) or a folder ending in /.
  path_pattern='\b(app|assets|render|show|platform)/[A-Za-z0-9_/]*(\.(h|cpp))?'
  for p in $(grep -oE "$path_pattern" <<<"$line" || true); do
    compgen -G "$src/${p//N/*}" >/dev/null || fail "$p does not exist (line: ${line## })"
  done
  plain=$(sed -E ':a; s/\([^()]*\)//g; ta' <<<"$line")
  mapfile -t paths < <(grep -oE "$path_pattern" <<<"$plain" || true)
  if [ "${#paths[@]}" -gt 0 ]; then
    files=()
    for p in "${paths[@]}"; do
      for f in "$src"/${p//N/*}; do
        if [ -d "$f" ]; then
          while IFS= read -r g; do files+=("$g"); done < <(find "$f" -type f \( -name '*.h' -o -name '*.cpp' \))
        elif [ -e "$f" ]; then
          files+=("$f")
          for companion in "${f%.*}.h" "${f%.*}.cpp"; do
            [ "$companion" != "$f" ] && [ -e "$companion" ] && files+=("$companion")
          done
        fi
      done
    done
  fi
  # The names: the text before the first path, without notes in parentheses.
  names=${plain%%  [a-z]*/*}
  for name in $(grep -oE '\b[A-Za-z][a-z0-9]*[A-Z][A-Za-z0-9]*\b' <<<"$names" || true); do
    [ "${#files[@]}" -gt 0 ] || { fail "$name has no file (line: ${line## })"; continue; }
    grep -qE -- "\\b${name}_?\\b" "${files[@]}" || fail "$name is not in ${paths[*]:-the files above} (line: ${line## })"
    entries=$((entries + 1))
  done
done <<<"$block"

[ "$entries" -ge 100 ] || fail "only $entries names checked: the index was not read"
[ "$failures" = 0 ] || exit 1
echo "operation index: $entries names found where the index says"
