#!/usr/bin/env bash
# Kills at any moment, the long series: builds KillTrials with the debug preset and runs it with
# 1,000 trials (or the number given), printing where the kills landed and every damaged file:
#
#     bench/kill_trials.sh [TRIALS] [SEED]
#
# The suite runs a short series of the same program (CTest KillTrials.ShortSeries). The figures of the
# last long run are in bench/README.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset debug >/dev/null
cmake --build --preset debug -j 2 --target KillTrials KillTrialChild
exec build/debug/tests/KillTrials --trials "${1:-1000}" --seed "${2:-20261213}"
