#!/usr/bin/env bash
# Builds the player's own FFmpeg: Debian's FFmpeg source, of the version installed on this machine, with
# only the demuxers, decoders and parsers a radio player needs, as static libraries without any external
# library. Debian's shared FFmpeg loads about 140 libraries (video codecs, SVG, network protocols) that
# cost some 25 MB of resident memory in every process that links it.
#
#     build_ffmpeg.sh        prints the installation folder on its last line, building it when needed
#
# The build is kept in ${KOLVENA_CACHE_DIR:-$XDG_CACHE_HOME/kolvena}, keyed by the version and by this
# script's text, so it runs once per machine and version. The source comes from Debian's archive through
# apt's signed indexes, fetched with private apt lists: the system's apt configuration is not touched.
set -euo pipefail

script_hash=$(sha256sum "$0" | cut -c1-12)
version=$(dpkg-query -W -f='${source:Version}' libavcodec-dev 2>/dev/null || true)
[ -n "$version" ] || { echo "build_ffmpeg.sh: libavcodec-dev is not installed (run scripts/deps.sh)" >&2; exit 1; }

cache=${KOLVENA_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kolvena}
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

fetch_source() {
  local apt="$work/apt"
  mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial"
  cat >"$apt/parts/debian-source.sources" <<EOF
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local options=(-qq -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/parts"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=$(id -un)")
  apt-get "${options[@]}" update >&2
  # The installed version when the archive still has it, else the archive's current one.
  (cd "$work" && { apt-get "${options[@]}" source --download-only "ffmpeg=$version" >&2 2>/dev/null ||
                   apt-get "${options[@]}" source --download-only ffmpeg >&2; })
  mkdir "$work/src"
  tar -xf "$work"/ffmpeg_*.orig.tar.xz -C "$work/src" --strip-components=1
}

configure_and_build() {
  local cc=gcc
  command -v ccache >/dev/null && cc="ccache gcc"
  cd "$work/src"
  ./configure --prefix="$prefix" --cc="$cc" --enable-static --disable-shared --enable-pic \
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
if ! { fetch_source && (configure_and_build); } 2>"$log" >&2; then
  tail -n 30 "$log" >&2
  echo "build_ffmpeg.sh: the build failed; the whole log is $log" >&2
  exit 1
fi
touch "$prefix/.complete"
echo "$prefix"
