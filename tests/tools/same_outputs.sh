#!/usr/bin/env bash
# Runs the same set of zonal-cli commands with two builds and compares every output byte for
# byte: what a change that must keep today's outputs (a new kernel, threads, a new parameter at
# its default) is checked with.
#   tests/tools/same_outputs.sh OLD_ZONAL_CLI NEW_ZONAL_CLI [PICTURE …]
# Pictures default to the bundled one and a small photograph whose size is no multiple of 8.
# Extra environment for the new build only: NEW_ENV="ZONAL_THREADS=1" (likewise OLD_ENV).
# A command's B8 is "--block 8" for the new build and nothing for the old: the default block
# size given outright must change nothing. SIZES=1 adds commands at the other block sizes, for
# two builds that both have them (e.g. the same build with NEW_ENV="ZONAL_ISA=avx2").
# Prints one line per differing file and a closing count; exits 1 when any differ.
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OLD_ZONAL_CLI NEW_ZONAL_CLI [PICTURE ...]" >&2; exit 2; }
old=$(realpath "$1"); new=$(realpath "$2"); shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
pictures=("$@")
[ ${#pictures[@]} -gt 0 ] || pictures=("$root/samples/demo.bmp" "$root/tests/data/jpeg/testorig.jpg")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

# Each line: the words after the binary; OUT stands for an output file's name (its extension
# kept), IN for the picture.
commands=(
  "--report IN OUT.png" "--zone 3 --report IN OUT.bmp" "--zone 0 --error OUT-error.png IN OUT.png"
  "--zone 3 --whole --report IN OUT.png" "--sweep IN" "--sweep --whole IN"
  "--compare IN" "--compare --whole IN" "--rd IN" "--rd --whole IN" "--rd --channel luma IN"
  "--channel luma --zone 2 --report IN OUT.png"
  "--coder jpeg --quality 75 --report IN OUT.jpg" "--coder jpeg --quality 75 IN OUT.png"
  "--coder jpeg --quality 30 --zone 4 --optimize --report IN OUT.jpg"
  "--coder jpeg --quality 50 --select mask --mask 0000000000000303 --report IN OUT.jpg"
  "--coder libjpeg --quality 75 --report IN OUT.jpg" "--coder libjpeg --quality 20 --whole IN OUT.png"
  "--coder allocation --budget 96 --report IN OUT.png"
  "--coder allocation --budget 300 --whole --report IN OUT.png"
  "--coder jpeg --quality 90 --whole --report IN OUT.jpg"
  "--zone 3 --whole IN OUT.png" "--zone 0 --whole --error OUT-error.png IN OUT.png"
  "--whole --channel luma --zone 5 --error OUT-error.png IN"
)
for t in dct dft wht haar klt; do
  commands+=("--transform $t --sweep IN" "--transform $t --select variance --keep 10 --report IN OUT.png"
             "--transform $t --select largest --keep 6 --whole --report --error OUT.png IN OUT.bmp"
             "--transform $t --select zigzag --sweep --whole IN"
             "--transform $t --select mask --mask 00000000000f0f0f --report IN OUT.png")
done
commands+=("B8 --zone 3 --report IN OUT.png" "B8 --sweep IN" "B8 --compare IN" "B8 --rd IN"
           "B8 --coder allocation --budget 96 --report IN OUT.png"
           "B8 --transform klt --select largest --keep 6 --whole --report IN OUT.png"
           "B8 --transform dft --select variance --sweep IN")
if [ "${SIZES:-0}" = 1 ]; then
  for n in 2 4 16 32; do
    commands+=("--block $n --zone 3 --report --error OUT-error.png IN OUT.png"
               "--block $n --compare IN" "--block $n --rd IN"
               "--block $n --compare --whole IN" "--block $n --rd --whole IN"
               "--block $n --coder allocation --budget 40 --whole --report IN OUT.png")
    for t in dct dft wht haar klt; do
      commands+=("--block $n --transform $t --select variance --keep 10 --report IN OUT.png"
                 "--block $n --transform $t --select largest --keep 6 --whole --report IN OUT.bmp"
                 "--block $n --transform $t --select zigzag --sweep IN"
                 "--block $n --transform $t --select largest --sweep --whole IN")
    done
  done
  commands+=("--block-sweep IN" "--block-sweep --select largest --fraction 0.125 --whole IN"
             "--block-sweep --select zigzag --fraction 0.5 --channel luma IN")
fi

# The colour coders, where the old build has them (a build from before them is compared on the
# rest; the same build under two settings, NEW_ENV="ZONAL_ISA=baseline", compares them too).
# (grep reads the whole help: under pipefail, grep -q's early exit could fail the pipe.)
if "$old" --help | grep -- '--colour' >/dev/null; then
  commands+=(
    "--coder jpeg --colour --quality 75 --report IN OUT.jpg" "--coder jpeg --colour --quality 75 IN OUT.png"
    "--coder jpeg --colour --subsampling 444 --quality 40 --whole --report IN OUT.jpg"
    "--coder jpeg --colour --subsampling 422 --quality 90 --zone 5 --optimize --report IN OUT.bmp"
    "--coder libjpeg --colour --subsampling 422 --quality 60 --report IN OUT.jpg"
    "--coder libjpeg --colour --quality 75 --whole IN OUT.png"
    "--rd --colour IN" "--rd --colour --whole --optimize IN"
  )
else
  echo "note: $old has no --colour; the colour commands are left out" >&2
fi

run() {  # binary env dir block8
  local bin=$1 env=$2 dir=$3 b8=$4 i=0 p c args
  mkdir -p "$dir"
  for p in "${pictures[@]}"; do
    for c in "${commands[@]}"; do
      i=$((i + 1))
      args=${c//IN/$p}
      args=${args//OUT/$dir/$i-out}
      args=${args//B8/$b8}
      # shellcheck disable=SC2086
      env $env "$bin" $args >"$dir/$i.stdout" 2>"$dir/$i.stderr"
      echo "$?" >"$dir/$i.status"
    done
  done
}
run "$old" "${OLD_ENV:-}" "$work/old" ""
run "$new" "${NEW_ENV:-}" "$work/new" "--block 8"

differ=0 files=0
for f in "$work/old"/*; do
  name=$(basename "$f")
  files=$((files + 1))
  if ! cmp -s "$f" "$work/new/$name"; then
    differ=$((differ + 1))
    echo "differs: $name"
  fi
done
for f in "$work/new"/*; do
  [ -e "$work/old/$(basename "$f")" ] || { differ=$((differ + 1)); echo "only new: $(basename "$f")"; }
done
echo "$files files compared, $differ differ"
[ "$differ" -eq 0 ]
