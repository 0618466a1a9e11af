#!/usr/bin/env bash
# The Debian package as a person gets it: built by scripts/package.sh (in build/package/), its control
# fields and file list, then installed into an empty root with dpkg, started from there, and purged.
# Never touches the machine's own system: everything goes into a temporary root.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

deb=$("$source_dir/scripts/package.sh" | tail -n 1)
[ -f "$deb" ] || fail "scripts/package.sh made no package"
echo "package: $deb"

# Control fields: every dependency is a Debian package that apt knows, with the libraries the programs
# link and the tools and fonts they use.
[ "$(dpkg-deb -f "$deb" Package)" = kolvena ] || fail "the package is not named kolvena"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for wanted in libqt6widgets6 libqt6network6 libcurl4 libportaudio2 libtag1v5 lame fonts-open-sans \
  fonts-liberation2 fonts-dejavu-extra; do
  grep -Eq "(^|, )$wanted( |,|$)" <<<"$depends" || fail "Depends lacks $wanted"
done
for name in $(tr ',|' '\n\n' <<<"$depends" | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sort -u); do
  [ -n "$(apt-cache policy "$name" 2>/dev/null | grep -E '^  Candidate: [^(]')" ] ||
    fail "Depends names $name, which is no package apt can install"
done

# The file list, exactly: the programs, their shipped files and what the desktop reads.
expected=$(cat <<'LIST'
./usr/bin/kolvena
./usr/bin/kolvena-cli
./usr/share/applications/kolvena.desktop
./usr/share/icons/hicolor/128x128/apps/kolvena.png
./usr/share/icons/hicolor/16x16/apps/kolvena.png
./usr/share/icons/hicolor/24x24/apps/kolvena.png
./usr/share/icons/hicolor/256x256/apps/kolvena.png
./usr/share/icons/hicolor/32x32/apps/kolvena.png
./usr/share/icons/hicolor/48x48/apps/kolvena.png
./usr/share/icons/hicolor/64x64/apps/kolvena.png
./usr/share/icons/hicolor/scalable/apps/kolvena.svg
./usr/share/kolvena/Data/country.db
./usr/share/kolvena/Data/empty_favourites.db
./usr/share/kolvena/Data/empty_history.db
./usr/share/kolvena/Data/empty_userstations.db
./usr/share/kolvena/Data/genre.db
./usr/share/kolvena/Data/stations.db
./usr/share/kolvena/Lang/English.lmlang
./usr/share/metainfo/net.kolvena.Kolvena.metainfo.xml
LIST
)
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
[ "$files" = "$(LC_ALL=C sort <<<"$expected")" ] ||
  fail "the file list differs:"$'\n'"$(diff <(LC_ALL=C sort <<<"$expected") <(echo "$files") || true)"

# An empty root with a dpkg database of its own; the dependencies are the host's (Debian 12) libraries.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$work/install.log" 2>&1 ||
  fail "dpkg could not install the package: $(cat "$work/install.log")"
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' kolvena)" = "install ok installed" ] ||
  fail "dpkg does not list the package as installed"

desktop-file-validate "$root/usr/share/applications/kolvena.desktop" || fail "the installed desktop entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/net.kolvena.Kolvena.metainfo.xml" >/dev/null ||
  fail "the installed metainfo is not valid"

# A private user environment, as a person's first start.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache \
  XDG_RUNTIME_DIR=$work/runtime XDG_MUSIC_DIR=$work/music TMPDIR=$work/tmp
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_MUSIC_DIR" "$TMPDIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen KOLVENA_AUDIO_OUTPUT=null KOLVENA_UPDATE_HOST=127.0.0.1:1 \
  QT_LOGGING_RULES='kolvena.*.info=true'

version=$("$root/usr/bin/kolvena-cli" version) || fail "kolvena-cli version failed"
echo "kolvena-cli version: $version"
[[ $version == "$(dpkg-deb -f "$deb" Version)"* ]] || fail "kolvena-cli version printed $version for package $(dpkg-deb -f "$deb" Version)"
# The language files are found in <prefix>/share/kolvena/Lang/.
"$root/usr/bin/kolvena-cli" languages | grep -q English || fail "the installed kolvena-cli finds no English language file"

# The window program starts and prepares the person's data from <prefix>/share/kolvena/Data/, passes
# its check of the data files and goes on to its windows (the main window, or first the question whether
# to update a catalogue that was never updated); it is ended after at most ten seconds of that.
"$root/usr/bin/kolvena" >"$work/kolvena.log" 2>&1 &
pid=$!
for ((i = 0; i < 300; i++)); do
  grep -q "interface language" "$work/kolvena.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
for ((i = 0; i < 100; i++)); do
  grep -q "main window created" "$work/kolvena.log" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
running=0
kill -0 "$pid" 2>/dev/null && running=1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
grep -q "interface language" "$work/kolvena.log" && { ((running)) || grep -q "main window created" "$work/kolvena.log"; } ||
  fail "the installed kolvena did not start: $(cat "$work/kolvena.log")"
[ -f "$XDG_DATA_HOME/Kolvena/stations.db" ] || fail "the first start placed no catalogue"

dpkg --root="$root" --force-script-chrootless --purge kolvena >"$work/purge.log" 2>&1 ||
  fail "dpkg could not remove the package: $(cat "$work/purge.log")"
left=$(find "$root/usr" -mindepth 1 2>/dev/null || true)
[ -z "$left" ] || fail "files were left after the purge: $left"
echo "The package installs, starts and uninstalls cleanly."
