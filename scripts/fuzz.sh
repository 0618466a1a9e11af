#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs them long, one after another:
#
#     scripts/fuzz.sh [TARGETS] [RUNS]
#
# TARGETS are names of tests/fuzz/<target>.cpp separated by commas (all targets when omitted or "all");
# RUNS the number of executions per target (default 10,000,000). Two runs of the script with different
# targets may go on at once, one per core. FUZZ_MAX_SECONDS (default: none) stops a target earlier;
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
  targets=$(tr ',' '\n' <<<"$target")
  for name in $targets; do
    grep -qx "$name" <<<"$all" || { echo "fuzz.sh: no target $name (targets: $(echo $all))" >&2; exit 2; }
  done
fi
cmake --build --preset fuzz -j 2 --target $(sed 's/^/fuzz_/' <<<"$targets")

# The file-based targets write their inputs into TMPDIR: a memory file system keeps them fast.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
# Without the allocation stacks of every block AddressSanitizer runs the Qt-heavy targets twice as fast;
# a finding's input replayed by the target alone reports them in full.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}
build=$root/build/fuzz
failed=0
for name in $targets; do
  corpus=$build/corpus/$name
  findings=$build/findings/$name
  mkdir -p "$corpus" "$findings"
  options=(-runs="$runs" -max_len="${FUZZ_MAX_LEN:-4096}" -artifact_prefix="$findings/"
           -print_final_stats=1)
  [ -n "${FUZZ_MAX_SECONDS:-}" ] && options+=(-max_total_time="$FUZZ_MAX_SECONDS")
  echo "== $name: ${options[*]}"
  log=$build/$name.log
  started=$(date +%s)
  status=0
  "$build/fuzz/fuzz_$name" "${options[@]}" "$corpus" "$root/tests/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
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
