#!/usr/bin/env bash
# Builds the player's own FFmpeg: Debian's FFmpeg source (with Debian's patches), which scripts/deps.sh
# fetches through apt, with only the demuxers, decoders and parsers a radio player needs, as static
# libraries without any external library. Debian's shared FFmpeg loads about 140 libraries (video
# codecs, SVG, network protocols) that cost some 25 MB of resident memory in every process that links it.
#
#     build_ffmpeg.sh        prints the installation folder on its last line, building it when needed
#
# The source and the build are kept in ${KOLVENA_CACHE_DIR:-$XDG_CACHE_HOME/kolvena}; the build is keyed
# by the source's version and by this script's text, so it runs once per machine and version. Nothing is
# downloaded here.
set -euo pipefail

script_hash=$(sha256sum "$0" | cut -c1-12)
cache=${KOLVENA_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kolvena}
source="$cache/ffmpeg-source"
version=$(cat "$source.version" 2>/dev/null || true)
if [ -z "$version" ] || [ ! -x "$source/configure" ]; then
  echo "build_ffmpeg.sh: Debian's FFmpeg source is not in $source; run scripts/deps.sh, which fetches it" >&2
  exit 1
fi

prefix="$cache/ffmpeg-${version//[:~+]/_}-$script_hash"
mkdir -p "$cache"
exec 9>"$cache/ffmpeg.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/ffmpeg-build.XXXXXX")
trap 'rm -rf "$work"' EXIT

configure_and_build() {
  local cc=gcc
  command -v ccache >/dev/null && cc="ccache gcc"
  cd "$work" # built outside the source, which stays as apt unpacked it
  "$source/configure" --prefix="$prefix" --cc="$cc" --enable-static --disable-shared --enable-pic \
    --disable-autodetect --disable-everything --disable-programs --disable-doc --disable-network \
    --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc \
    --enable-protocol=file \
    --enable-demuxer=mp3,aac,ogg,asf,mov,wav,flac \
    --enable-decoder=mp1float,mp2float,mp3float,aac,aac_latm,vorbis,opus,wmav1,wmav2,wmapro,wmalossless \
    --enable-decoder=flac,pcm_s16le,pcm_s24le,pcm_f32le \
    --enable-parser=mpegaudio,aac,aac_latm,vorbis,opus,flac >&2
  make -j"$(nproc)" >&2
  make install >&2
}

echo "build_ffmpeg.sh: building FFmpeg $version for the player in $prefix (about a minute)" >&2
log="$cache/ffmpeg-build.log"
if ! (configure_and_build) 2>"$log" >&2; then
  tail -n 30 "$log" >&2
  echo "build_ffmpeg.sh: the build failed; the whole log is $log" >&2
  exit 1
fi
touch "$prefix/.complete"
echo "$prefix"
