#!/usr/bin/env bash
# Makes the README's picture of the player: builds Kolvena (release preset), starts the demo's server
# and the real program in a private user environment under a virtual display (Xvfb), plays the first
# station of the list with a double click, waits until the stream is requested and its first track
# title is in, and grabs the window with ffmpeg.
#
#   scripts/screenshot.sh [OUT.png]        (default docs/kolvena.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/kolvena.png}

cmake --preset release >/dev/null
cmake --build --preset release --target kolvena kolvena-cli >/dev/null
bin=build/release/bin
demo=build/demo
python3 tools/demo/make_demo_root.py --data "$bin/Data" --out "$demo"

work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A private user environment: no settings, catalogue or running instance of the user's are touched.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
  XDG_RUNTIME_DIR=$work/runtime XDG_MUSIC_DIR=$work/music TMPDIR=$work/tmp
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_MUSIC_DIR" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"

python3 tools/fixture_server/fixture_server.py --root "$demo" --port-file "$work/port" \
  --request-log "$work/requests.log" --max-seconds 600 &
pids+=($!)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)

# Waits (bounded, tenths of a second) until the command succeeds.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
wait_for 100 test -s "$work/port" || { echo "The demo server did not start." >&2; exit 1; }
wait_for 100 test -s "$work/display" || { echo "Xvfb did not start." >&2; exit 1; }
host="127.0.0.1:$(cat "$work/port")"
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb KOLVENA_AUDIO_OUTPUT=null \
  KOLVENA_CATALOGUE_HOST="$host" KOLVENA_STREAM_HOST="$host" KOLVENA_UPDATE_HOST="$host" KOLVENA_WEB_HOST="$host"

"$bin/kolvena" -install
# A catalogue refreshed from the demo server today: the start does not ask to update it first.
"$bin/kolvena-cli" update-catalogue >/dev/null
"$bin/kolvena" >"$work/kolvena.log" 2>&1 &
pids+=($!)
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Kolvena [0-9]+\.[0-9]+$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"

# The first row of the all-stations list: below the caption, the transport panel and the tabs. The
# window may take a moment after it is mapped before it takes input: the double click is repeated.
for _ in 1 2 3 4 5; do
  xdotool mousemove --window "$window" 150 100 click --repeat 2 --delay 80 1
  wait_for 30 grep -qs '"/stream/' "$work/requests.log" && break
done
grep -q '"/stream/' "$work/requests.log" 2>/dev/null ||
  { echo "The station was not requested; the program said:" >&2; cat "$work/kolvena.log" >&2; cat "$work/requests.log" >&2; ffmpeg -loglevel error -y -f x11grab -video_size 1280x1024 -i "$DISPLAY" -frames:v 1 /tmp/perf_fail.png; exit 1; }
# The demo server sends the stream's first title with its first block; the row and the clock are
# repainted within a second.
sleep 3
xdotool mousemove 0 0

mkdir -p "$(dirname "$out")"
ffmpeg -loglevel error -y -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" -frames:v 1 "$out"
echo "Wrote $out (${WIDTH} x ${HEIGHT})."
