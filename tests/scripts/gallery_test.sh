#!/usr/bin/env bash
# scripts/gallery.sh rewrites only the marked part of a README, with whatever pictures there are: both
# languages of a window side by side, a window with one language alone, other pictures below.
set -euo pipefail
gallery=$(cd "$(dirname "$0")/../.." && pwd)/scripts/gallery.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$work/docs/screens"
touch "$work/docs/screens/en-settings.png" "$work/docs/screens/ru-settings.png" \
  "$work/docs/screens/en-about.png" "$work/docs/screens/sheet.png" "$work/docs/screens/notes.txt"
printf '# Title\n\nBefore.\n\n<!-- gallery:begin -->\nstale picture list\n<!-- gallery:end -->\n\nAfter.\n' \
  >"$work/README.md"
"$gallery" --root "$work" --no-tests >/dev/null
expected='# Title

Before.

<!-- gallery:begin -->

| | English | Русский |
|---|---|---|
| about | ![about, English](docs/screens/en-about.png) |  |
| settings | ![settings, English](docs/screens/en-settings.png) | ![settings, Russian](docs/screens/ru-settings.png) |

![sheet](docs/screens/sheet.png)

<!-- gallery:end -->

After.'
[ "$(cat "$work/README.md")" = "$expected" ] || fail "README rewritten as:"$'\n'"$(cat "$work/README.md")"

# Run again with nothing new: the same text.
"$gallery" --root "$work" --no-tests >/dev/null
[ "$(cat "$work/README.md")" = "$expected" ] || fail "a second run changed the README"

# No pictures at all still gives a gallery part; a README without markers is left alone.
rm "$work"/docs/screens/*
"$gallery" --root "$work" --no-tests >/dev/null
grep -q '^(No pictures yet: run scripts/gallery.sh.)$' "$work/README.md" || fail "an empty gallery says nothing"
printf '# Title\n' >"$work/README.md"
if "$gallery" --root "$work" --no-tests 2>/dev/null; then fail "a README without markers was accepted"; fi
[ "$(cat "$work/README.md")" = "# Title" ] || fail "a README without markers was changed"
echo "ok"
