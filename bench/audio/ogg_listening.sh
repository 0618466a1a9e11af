#!/bin/sh
# Whole-process CPU of plain listening to an Ogg Vorbis stream, beside ffmpeg decoding the same stream.
#
#     bench/audio/ogg_listening.sh BUILD/bin/kolvena-cli [SECONDS] [RUNS]
#
# Makes 60 s of pink noise as a 96 kbit/s Ogg Vorbis file, serves it in a loop at real-time pace with
# ICY titles from the project's fixture server on 127.0.0.1, and times with farm-bench, pair by pair,
# `kolvena-cli play --url URL --seconds SECONDS` (null output, a private XDG environment, no recording)
# against `ffmpeg -i URL -t SECONDS -f null -`. Everything it starts, it stops.
set -eu
cli=$(realpath "$1")
seconds=${2:-30}
runs=${3:-3}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/root/streams" "$work/home"
ffmpeg -v error -f lavfi -i anoisesrc=color=pink:amplitude=0.3:seed=7 -t 60 -ac 2 -ar 44100 \
    -c:a libvorbis -b:a 96k "$work/root/streams/music.ogg"
python3 "$here/../../tools/fixture_server/fixture_server.py" --root "$work/root" \
    --port-file "$work/port" --max-seconds 3600 &
server=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")/stream/music.ogg?metaint=8000&title=0:Artist%20-%20Title&name=Ogg%20FM"
export KOLVENA_AUDIO_OUTPUT=null HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" \
    XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" XDG_MUSIC_DIR="$work/home/music"
farm-bench -n "$runs" --timeout $(( (runs + 1) * 2 * (seconds + 10) )) \
    --vs "ffmpeg -v quiet -i $url -t $seconds -f null -" \
    -- "$cli" play --url "$url" --seconds "$seconds"
