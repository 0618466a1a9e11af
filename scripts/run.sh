#!/usr/bin/env bash
# Installs what is missing, builds Kolvena, starts the demo's catalogue and stream server on this
# machine, prepares the user's data and starts the player.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

cmake --preset release >/dev/null
cmake --build --preset release --target kolvena kolvena-cli

bin=build/release/bin
demo=build/demo
echo "Preparing the demo streams (the first time takes a few seconds)..."
python3 tools/demo/make_demo_root.py --data "$bin/Data" --out "$demo"

port_file=$(mktemp -u)
python3 tools/fixture_server/fixture_server.py --root "$demo" --port-file "$port_file" --max-seconds 86400 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$port_file"' EXIT
for _ in $(seq 100); do
  [ -s "$port_file" ] && break
  sleep 0.1
done
[ -s "$port_file" ] || { echo "The demo server did not start." >&2; exit 1; }
host="127.0.0.1:$(cat "$port_file")"
export KOLVENA_CATALOGUE_HOST="$host" KOLVENA_STREAM_HOST="$host" KOLVENA_UPDATE_HOST="$host" KOLVENA_WEB_HOST="$host"

"$bin/kolvena" -install
# The catalogue refreshed from the demo server: the start does not ask to update it first.
"$bin/kolvena-cli" update-catalogue >/dev/null
if [ -z "${KOLVENA_AUDIO_OUTPUT:-}" ] && [ ! -d /dev/snd ] && [ -z "${PULSE_SERVER:-}" ] && \
   [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]; then
  echo "No sound device found: playing to the silent output (KOLVENA_AUDIO_OUTPUT=null)."
  export KOLVENA_AUDIO_OUTPUT=null
fi
echo "Demo server on http://$host (catalogue, playlists, streams). While the player runs, try:"
echo "  KOLVENA_STREAM_HOST=$host $bin/kolvena-cli stations --title radio"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under a virtual display (xvfb-run)."
  xvfb-run -a "$bin/kolvena" "$@"
else
  "$bin/kolvena" "$@"
fi
