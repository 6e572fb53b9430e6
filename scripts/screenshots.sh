#!/usr/bin/env bash
# Pictures of the windows on the SQLite demo database, made on a virtual X
# display (no screen needed): build/screenshots/logon.png, logon-db2.png, logon-db2-ssh.png
# (the SSH Tunnel group), logon-ssh-test.png (its Test; with GRAVELIN_SSH_* of
# scripts/start-services.sh set, a tunnel to the test sshd, whose host-key question
# is logon-ssh-hostkey.png), main.png, query.png, query-sorted.png, query-filtered.png,
# query-delete.png, query-close.png, query-busy.png, query-error.png, options.png, log.png, about.png, create-table.png, create-table-sql.png,
# execute-sql.png, table-struct.png, import.png, export-running.png, merge.png,
# save-task.png, batch.png, start.png, schedule.png and the field editor on the
# demo's values: editor-rich.png, editor-rich-table.png (AbiWord's colours, a picture
# and a table), editor-xml.png, editor-html.png, editor-json.png,
# editor-image.png, editor-pdf.png, editor-hex.png, editor-openwith.png. Exits
# non-zero when a window could not be shown.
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
# The scheduled-task list reads a crontab of the run's own, never the user's.
printf '%s\n' 'MAILTO=""' \
  "30 2 * * 1-5 '$HOME/Documents/DB2Gravelin/documents_export.sh' # DB2Gravelin task" \
  "0 * * * * '$HOME/Documents/DB2Gravelin/scans import.sh' # DB2Gravelin task" >"$WORK/crontab.txt"
printf '%s\n' '#!/bin/sh' 'case "$1" in' "-l) cat '$WORK/crontab.txt' ;;" "-) cat >'$WORK/crontab.txt' ;;" \
  '*) exit 2 ;;' 'esac' >"$WORK/crontab"
chmod 0755 "$WORK/crontab"
export GRAVELIN_CRONTAB="$WORK/crontab"
unset QT_QPA_PLATFORM
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bin/gravelin_demo_data" "$WORK/demo" >/dev/null

xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" \
  "$BUILD_DIR/bin/gravelin_screenshots" "$OUT" "$WORK/demo/demo.sqlite"

status=0
for shot in logon logon-db2 logon-db2-ssh logon-ssh-test main query query-delete query-close query-busy query-error options log about create-table create-table-sql execute-sql \
  table-struct import export-running merge save-task batch start schedule \
  editor-rich editor-rich-table editor-xml editor-html editor-json editor-image editor-pdf editor-hex editor-openwith; do
  if [ ! -s "$OUT/$shot.png" ]; then
    echo "screenshots: $shot.png was not made" >&2
    status=1
  fi
done
if [ -n "${GRAVELIN_SSH_HOST:-}" ] && [ ! -s "$OUT/logon-ssh-hostkey.png" ]; then
  echo "screenshots: logon-ssh-hostkey.png was not made" >&2
  status=1
fi
exit $status
