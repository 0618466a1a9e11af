#!/usr/bin/env bash
# Installs what is missing, builds Kolvena with its tests and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

preset=${KOLVENA_PRESET:-debug}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" "$@"
# The package test builds the Debian package in its own folder (build/package/) and is bounded by its
# CTest time-out; a run narrowed by arguments leaves it out.
if (($# == 0)) && [ "$preset" = debug ]; then
  ctest --preset package
fi
