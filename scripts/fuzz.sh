#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them long, one at a time on one job:
#
#     scripts/fuzz.sh [TARGET] [RUNS]
#
# TARGET is a name of tests/fuzz/<target>.cpp (all targets when omitted or "all"); RUNS the number of
# executions per target (default 10,000,000). FUZZ_MAX_SECONDS (default: none) stops a target earlier;
# FUZZ_MAX_LEN (default 4096) bounds the input size. Each target starts from its seed corpus in
# tests/fuzz/corpus/<target>/ and keeps what it learns in build/fuzz/corpus/<target>/; a finding ends
# that target's run, is written to build/fuzz/findings/<target>/, and makes the script end with 1 after
# the other targets ran. A line per run (executions, seconds, status) is appended to
# build/fuzz/fuzz-runs.log.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-all}
runs=${2:-10000000}
cd "$root"

cmake --preset fuzz >/dev/null
all=$(cd tests/fuzz && ls ./*.cpp | sed 's|^\./||; s|\.cpp$||' | grep -v -e '^Fuzz')
if [ "$target" = all ]; then
  targets=$all
else
  grep -qx "$target" <<<"$all" || { echo "fuzz.sh: no target $target (targets: $(echo $all))" >&2; exit 2; }
  targets=$target
fi
cmake --build --preset fuzz -j 2 --target $(sed 's/^/fuzz_/' <<<"$targets")

# The file-based targets write their inputs into TMPDIR: a memory file system keeps them fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
build=$root/build/fuzz
failed=0
for name in $targets; do
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  options=(-runs="$runs" -jobs=1 -workers=1 -max_len="${FUZZ_MAX_LEN:-4096}" -artifact_prefix="$findings/"
           -print_final_stats=1)
  [ -n "${FUZZ_MAX_SECONDS:-}" ] && options+=(-max_total_time="$FUZZ_MAX_SECONDS")
  echo "== $name: ${options[*]}"
  log=$build/$name.log
  started=$(date +%s)
  status=0
  # With -jobs libFuzzer runs the target in a worker that logs into fuzz-0.log of the current folder.
  (cd "$build" && "$build/fuzz/fuzz_$name" "${options[@]}" "$corpus" "$root/tests/fuzz/corpus/$name") >"$log" 2>&1 ||
    status=$?
  seconds=$(( $(date +%s) - started ))
  executions=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  line="$(date -u +%FT%TZ) $name executions=$executions seconds=$seconds status=$status"
  echo "$line" | tee -a "$build/fuzz-runs.log"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "fuzz.sh: $name found a fault; the input is in $findings/" >&2
    failed=1
  fi
done
exit "$failed"
