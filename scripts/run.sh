#!/usr/bin/env bash
# Installs what is missing, builds Kolvena, prepares the user's data and starts the player.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

cmake --preset release >/dev/null
cmake --build --preset release --target kolvena kolvena-cli

bin=build/release/bin
"$bin/kolvena" -install
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under a virtual display (xvfb-run)."
  exec xvfb-run -a "$bin/kolvena" "$@"
fi
exec "$bin/kolvena" "$@"
