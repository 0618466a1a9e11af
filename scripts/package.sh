#!/usr/bin/env bash
# Builds the Debian package: the programs with the "package" preset (optimised, no tests) in
# build/package/, then cpack's DEB generator. Prints the path of the .deb on its last line.
#
#   scripts/package.sh        (after scripts/deps.sh; dpkg-shlibdeps comes with dpkg-dev)
#   KOLVENA_JOBS=2 scripts/package.sh     (at most two compilers at a time)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset package >/dev/null
# Only what the package holds (the programs bring the data, language files and pictures they need).
cmake --build --preset package --target kolvena kolvena-cli --parallel "${KOLVENA_JOBS:-$(nproc)}"
cpack --preset package >/dev/null
ls -t build/package/kolvena_*.deb | head -n 1 | xargs realpath
