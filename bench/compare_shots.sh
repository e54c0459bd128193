#!/bin/sh
# compare_shots.sh: renders the same shots with two brindle builds and compares them pixel by pixel.
#
#   compare_shots.sh OLD_BRINDLE NEW_BRINDLE DATA_DIR OUT_DIR [SHOT_DIFF]
#
# Each scene is entered a second before its first shot (the trails and fades build up the same way
# for both builds) and shot twice, a second and a half apart. Exit status as shot_diff's.
set -u
old=$1 new=$2 data=$3 out=$4
diff_tool=${5:-$(dirname "$0")/shot_diff}
runs="2000:3000,4500 14000:15000,16500 25000:26000,27500 41000:42000,43500 75000:76000,77500
90000:91000,92500 103000:104000,105500 127000:128000,129500 159000:160000,161500 189000:190000,191500"
mkdir -p "$out/old" "$out/new"
pairs=""
for run in $runs; do
  start=${run%%:*} shots=${run#*:}
  (cd "$data" && "$old" --start "$start" --shots "$shots" --out "$out/old" >/dev/null 2>&1) || echo "old build failed at $start"
  (cd "$data" && "$new" --start "$start" --shots "$shots" --out "$out/new" >/dev/null 2>&1) || echo "new build failed at $start"
  for t in $(echo "$shots" | tr ',' ' '); do pairs="$pairs $out/old/$t.png $out/new/$t.png"; done
done
# shellcheck disable=SC2086
"$diff_tool" $pairs
