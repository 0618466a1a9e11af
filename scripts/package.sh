#!/usr/bin/env bash
# Builds the Debian package: the programs with the "package" preset (optimised, no tests) in
# build/package/, then cpack's DEB generator. Prints the path of the .deb on its last line.
#
#   scripts/package.sh        (after scripts/deps.sh; dpkg-shlibdeps comes with dpkg-dev)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset package >/dev/null
cmake --build --preset package
cpack --preset package >/dev/null
ls -t build/package/kolvena_*.deb | head -n 1 | xargs realpath
