#!/usr/bin/env bash
# Installs what building, running and testing Kolvena need: the Debian packages, only those missing, and
# Debian's source of FFmpeg for the player's own FFmpeg (scripts/build_ffmpeg.sh builds it from there).
#
# The FFmpeg source is fetched through apt, with Debian's patches applied, into
# ${KOLVENA_CACHE_DIR:-$XDG_CACHE_HOME/kolvena}/ffmpeg-source/ (its Debian version in
# ffmpeg-source.version). When apt has no source indexes for Debian's archive, a deb-src entry for it
# is added (/etc/apt/sources.list.d/kolvena-debian-src.sources).
set -euo pipefail

packages=(
  g++ make cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-svg-dev
  fonts-open-sans fonts-liberation2 fonts-dejavu-core fonts-dejavu-extra
  libcurl4-openssl-dev
  libavcodec-dev nasm xz-utils dpkg-dev debian-archive-keyring
  portaudio19-dev libtag1-dev
  lame ffmpeg
  python3 openssl curl
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  nginx-light icecast2 ezstream
  xvfb xauth xdotool dbus-daemon
  desktop-file-utils appstream file
)

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# apt-get run as root; sudo drops the environment, so the front end is passed through env.
apt_get() {
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Whether apt knows the source packages of Debian's archive.
has_debian_sources() {
  apt-get indextargets --format '$(TARGET_OF) $(SITE)' 2>/dev/null | grep -q '^deb-src .*debian'
}

add_debian_sources() {
  echo "Adding Debian's source indexes to apt (/etc/apt/sources.list.d/kolvena-debian-src.sources)"
  "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/kolvena-debian-src.sources >/dev/null <<'EOF'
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
  apt_get update -qq
}

# Debian's FFmpeg source of the installed libavcodec-dev (or, when the archive no longer has that
# version, of the archive's current one), unpacked with Debian's patches.
fetch_ffmpeg_source() {
  local version cache source work
  version=$(dpkg-query -W -f='${source:Version}' libavcodec-dev)
  cache=${KOLVENA_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kolvena}
  source="$cache/ffmpeg-source"
  if [ "$(cat "$source.version" 2>/dev/null)" = "$version" ] && [ -x "$source/configure" ]; then
    return 0
  fi
  has_debian_sources || add_debian_sources
  echo "Fetching Debian's FFmpeg source $version through apt into $source"
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/ffmpeg-source.XXXXXX")
  if ! (cd "$work" && { apt-get -qq source "ffmpeg=$version" 2>/dev/null || apt-get -qq source ffmpeg; }) >&2; then
    rm -rf "$work"
    echo "deps.sh: Debian's FFmpeg source could not be fetched through apt (apt-get source ffmpeg=$version)." >&2
    echo "deps.sh: the player's FFmpeg is built from it; check that apt reaches Debian's archive." >&2
    exit 1
  fi
  local tree
  tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'ffmpeg-*' | head -n 1)
  rm -rf "$source" "$source.version"
  mv "$tree" "$source"
  rm -rf "$work"
  # The version of the source that was fetched, beside it (the tree has a VERSION file of its own).
  dpkg-parsechangelog -l "$source/debian/changelog" -S Version >"$source.version"
}

fetch_ffmpeg_source
