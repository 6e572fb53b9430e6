#!/usr/bin/env bash
# Pictures of the windows on the SQLite demo database, made on a virtual X
# display (no screen needed): build/screenshots/logon.png, main.png, query.png,
# query-error.png, options.png and log.png. Exits non-zero when a window could not be shown.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
OUT="$PWD/$BUILD_DIR/screenshots"
if [ ! -x "$BUILD_DIR/bin/gravelin_screenshots" ] || [ ! -x "$BUILD_DIR/bin/gravelin_demo_data" ]; then
  bash scripts/build.sh
fi
cmake --build "$BUILD_DIR" -j "${JOBS:-2}" --target gravelin_screenshots gravelin_demo_data >/dev/null
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (scripts/install-deps.sh)" >&2; exit 1; }

rm -rf "$OUT"
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# A user of its own: the saved logons and settings never touch the real ones.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
unset QT_QPA_PLATFORM
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bin/gravelin_demo_data" "$WORK/demo" >/dev/null

xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" \
  "$BUILD_DIR/bin/gravelin_screenshots" "$OUT" "$WORK/demo/demo.sqlite"

status=0
for shot in logon main query query-error options log; do
  if [ ! -s "$OUT/$shot.png" ]; then
    echo "screenshots: $shot.png was not made" >&2
    status=1
  fi
done
exit $status
