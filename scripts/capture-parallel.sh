#!/usr/bin/env bash
# A capture rendered in N parts side by side, then joined without re-encoding into the file that one
# `brindle --capture` of the whole stretch makes (the same frames at the same times, the same sound).
#
#   scripts/capture-parallel.sh N OUT [--sshlogin LOGINS] [capture options]
#
# OUT is .mp4 or .mkv. The capture options are brindle's (--from, --to, --fps, --start, --size, --msaa,
# --data); the stretch is the whole show unless --from/--to say otherwise. It is split at frames of the
# whole capture's grid (frame i at from + i * 1000 / fps ms, rounded down), only where that time is a
# whole millisecond, so that every part draws exactly the frames the whole capture draws there; each part's
# first frame is reached by an exact seek, trails and particles as in the whole show.
#
# The parts run with GNU parallel (`apt-get install parallel`), as many at once as it runs jobs
# (default: one per processor; PARALLEL="-j1" and GNU parallel's other options apply). --sshlogin
# LOGINS or PARALLEL_SSHLOGIN spreads them over machines (GNU parallel's --sshlogin, ":" is this one)
# that have the program and its data at the same paths; each part comes back over ssh. BRINDLE names
# the program (default: build/brindle of this checkout). The parts are joined with `brindle --join` and
# removed; on failure nothing is left under OUT.
set -euo pipefail

me=capture-parallel.sh
project=$(cd "$(dirname "$0")/.." && pwd)
show_end_ms=203070  # timeline::kShowEndMs
usage() {
  echo "usage: $me N OUT [--sshlogin LOGINS] [brindle capture options: --from MS --to MS --fps N ...]" >&2
  exit 2
}
fail() {
  echo "$me: $*" >&2
  exit 2
}
whole_number() { [[ $1 =~ ^[0-9]+$ ]]; }
gcd() {
  local a=$1 b=$2
  while [ "$b" -ne 0 ]; do
    set -- "$b" $((a % b))
    a=$1 b=$2
  done
  echo "$a"
}

[ $# -ge 2 ] || usage
parts=$1 out=$2
shift 2
if ! whole_number "$parts" || [ "$parts" -lt 1 ]; then fail "N must be a number of parts from 1, not '$parts'"; fi

program=${BRINDLE:-$project/build/brindle}
[[ $program != */* ]] || program=$(realpath -m -- "$program")  # the same path on every machine
command -v "$program" >/dev/null || fail "no program at $program: build it (cmake --build build --target brindle data) or set BRINDLE"
command -v parallel >/dev/null ||
  fail "GNU parallel is missing: install it with 'sudo apt-get install parallel' (scripts/setup.sh test does)"

# The options this script reads; the others go to every part as they are.
from='' to='' fps=60 start='' data=() sshlogin=${PARALLEL_SSHLOGIN:-}
options=()
while [ $# -gt 0 ]; do
  arg=$1
  shift
  name=$arg value=''
  if [[ $arg == --*=* ]]; then
    name=${arg%%=*} value=${arg#*=}
  fi
  case $name in
    --from | --to | --fps | --start | --data | --sshlogin)
      if [[ $arg != *=* ]]; then
        [ $# -gt 0 ] || fail "$name needs a value"
        value=$1
        shift
      fi
      case $name in
        --from) from=$value ;;
        --to) to=$value ;;
        --fps) fps=$value ;;
        --start) start=$value ;;
        --data) data=(--data "$(realpath -m -- "$value")") ;;  # the same path on every machine
        --sshlogin) sshlogin=$value ;;
      esac
      ;;
    --capture | --join | --shots | --contact-sheet) fail "$name does not go with $me: it captures into OUT" ;;
    *) options+=("$arg") ;;
  esac
done
for v in "$from" "$to" "$start"; do
  [ -z "$v" ] || whole_number "$v" || fail "--from, --to and --start want milliseconds from 0, not '$v'"
done
if ! whole_number "$fps" || [ "$fps" -lt 1 ]; then fail "--fps wants a frame rate from 1, not '$fps'"; fi
# As brindle has it: without --from the capture starts at --start, else at 0.
[ -n "$from" ] || from=${start:-0}
[ -n "$to" ] || to=$show_end_ms
out_dir=$(dirname -- "$out")
[ -d "$out_dir" ] || fail "cannot write $out: there is no folder $out_dir"
out=$(realpath -m -- "$out")

# brindle checks the whole request before anything is rendered (--help: parse only).
"$program" --capture "$out" --from "$from" --to "$to" --fps "$fps" "${data[@]}" "${options[@]}" \
  --help >/dev/null || exit 2

# Frame i of the whole capture is at from + i * 1000 / fps ms (rounded down). A part may start only at
# a frame whose time is a whole millisecond (every `step` frames), and --from must lie on the show's own
# frame grid from 0, so that the frames before each part's (reached by its seek) are the whole capture's.
step=$((fps / $(gcd "$fps" 1000)))
step_ms=$((step * 1000 / fps))
if [ $((from * fps % 1000)) -ne 0 ]; then
  fail "--from $from is not on the show's frame grid at $fps fps; the parts could not draw the frames before them as the whole capture does (put --from on a multiple of $step_ms ms)"
fi
frames=$(((to - from) * fps / 1000 + ((to - from) * fps % 1000 > 0)))
units=$((frames / step))
if [ "$units" -lt "$parts" ]; then
  [ "$units" -ge 1 ] || units=1
  echo "$me: $((to - from)) ms at $fps fps hold no more than $units part(s) on the frame grid" >&2
  parts=$units
fi
bounds=()
for ((i = 0; i < parts; ++i)); do
  first_unit=$((i * units / parts))
  bounds+=($((from + first_unit * step * 1000 / fps)))
done
bounds+=("$to")

ext=${out##*.}
work=$(mktemp -d "$out_dir/.$(basename -- "$out").parts.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One part: captured into a scratch folder of the machine that runs it, then written to standard
# output, which GNU parallel keeps in $work/PART.EXT (the capture's own lines in PART.EXT.err).
# shellcheck disable=SC2016  # expanded by the shell that runs the part
part='
dir=$(mktemp -d) || exit 1
from=$1 to=$2 program=$3 ext=$4
shift 4
"$program" --capture "$dir/part.$ext" --from "$from" --to "$to" "$@" && cat "$dir/part.$ext"
code=$?
rm -rf "$dir"
exit $code'
jobs=()
for ((i = 0; i < parts; ++i)); do jobs+=("${bounds[i]} ${bounds[i + 1]}"); done
echo "$me: $frames frames from $from to $to ms at $fps fps in $parts part(s)${sshlogin:+ over $sshlogin}" >&2
run=(parallel -q --colsep ' ' --halt 'now,fail=1' --results "$work/{#}.$ext")
[ -z "$sshlogin" ] || run+=(--sshlogin "$sshlogin")
[ ! -t 2 ] || run+=(--bar)
status=0
printf '%s\n' "${jobs[@]}" |
  "${run[@]}" sh -c "$part" sh '{1}' '{2}' "$program" "$ext" --fps "$fps" "${data[@]}" \
    "${options[@]}" >/dev/null || status=$?
for ((i = 1; i <= parts; ++i)); do
  [ ! -s "$work/$i.$ext.err" ] || sed "s/^/part $i: /" "$work/$i.$ext.err" >&2
done
[ "$status" -eq 0 ] || fail "a part failed (GNU parallel exit $status); nothing written to $out"

inputs=()
for ((i = 1; i <= parts; ++i)); do inputs+=("$work/$i.$ext"); done
"$program" --join "$out" "${inputs[@]}" "${data[@]}"
