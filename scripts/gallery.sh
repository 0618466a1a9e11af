#!/usr/bin/env bash
# Makes the README's gallery of windows: runs the end-to-end tests (the test programs that carry the
# desktop test support's gallery hook) with KOLVENA_GALLERY_DIR set, so that each saves its pictures
# "en-<window>.png" and "ru-<window>.png"; copies them into docs/screens/; and rewrites the part of
# README.md between the markers "<!-- gallery:begin -->" and "<!-- gallery:end -->" with every picture
# in docs/screens/, English and Russian side by side.
#
#   scripts/gallery.sh                 build (debug preset), run the tests, copy, rewrite the README
#   scripts/gallery.sh --no-tests      only rewrite the README from the pictures in docs/screens/
#   scripts/gallery.sh --root DIR ...  work on DIR/README.md and DIR/docs/screens/ (the build stays here)
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
root=$source_dir
run_tests=1
while (($#)); do
  case $1 in
    --no-tests) run_tests=0 ;;
    --root) root=$(cd "$2" && pwd); shift ;;
    *) echo "usage: scripts/gallery.sh [--no-tests] [--root DIR]" >&2; exit 2 ;;
  esac
  shift
done
screens=$root/docs/screens
readme=$root/README.md
grep -q '^<!-- gallery:begin -->$' "$readme" && grep -q '^<!-- gallery:end -->$' "$readme" || {
  echo "gallery.sh: $readme has no gallery markers (<!-- gallery:begin --> and <!-- gallery:end -->)" >&2
  exit 1
}

status=0
if ((run_tests)); then
  cd "$source_dir"
  scripts/deps.sh
  cmake --preset debug >/dev/null
  cmake --build --preset debug
  pictures=$(mktemp -d)
  trap 'rm -rf "$pictures"' EXIT
  # Every test program linked with the desktop test support holds the name of the variable.
  for program in $(grep -l --binary-files=binary KOLVENA_GALLERY_DIR build/debug/tests/* 2>/dev/null); do
    [ -x "$program" ] || continue
    echo "Running $(basename "$program")"
    if ! KOLVENA_GALLERY_DIR=$pictures timeout 900 "$program" >"$pictures.log" 2>&1; then
      echo "gallery.sh: $(basename "$program") failed; its pictures so far are kept" >&2
      tail -n 20 "$pictures.log" >&2
      status=1
    fi
    rm -f "$pictures.log"
  done
  mkdir -p "$screens"
  find "$pictures" -maxdepth 1 -name '*.png' -exec cp {} "$screens/" \;
  echo "Pictures taken: $(find "$pictures" -maxdepth 1 -name '*.png' | wc -l)"
fi

python3 - "$readme" "$screens" "$(realpath --relative-to="$root" "$screens")" <<'PY'
import os, re, sys

readme, screens, relative = sys.argv[1:]
names = sorted(f for f in os.listdir(screens) if f.endswith('.png')) if os.path.isdir(screens) else []
windows = sorted({m.group(2) for m in (re.match(r'(en|ru)-(.+)\.png$', n) for n in names) if m})
others = [n for n in names if not re.match(r'(en|ru)-.+\.png$', n)]

def cell(language, window, caption):
    name = f'{language}-{window}.png'
    return f'![{window}, {caption}]({relative}/{name})' if name in names else ''

lines = ['<!-- gallery:begin -->', '']
if windows:
    lines += ['| | English | Русский |', '|---|---|---|']
    lines += [f'| {w} | {cell("en", w, "English")} | {cell("ru", w, "Russian")} |' for w in windows]
    lines.append('')
for name in others:
    lines += [f'![{name[:-4]}]({relative}/{name})', '']
if not names:
    lines += ['(No pictures yet: run scripts/gallery.sh.)', '']
lines.append('<!-- gallery:end -->')

text = open(readme, encoding='utf-8').read()
begin = text.index('<!-- gallery:begin -->\n')
end = text.index('<!-- gallery:end -->', begin) + len('<!-- gallery:end -->')
updated = text[:begin] + '\n'.join(lines) + text[end:]
if updated != text:
    with open(readme + '.new', 'w', encoding='utf-8') as out:
        out.write(updated)
    os.replace(readme + '.new', readme)
print(f'{readme}: {len(windows)} windows, {len(others)} other pictures')
PY
exit $status
