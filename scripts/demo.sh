#!/usr/bin/env bash
# Builds the program and starts it: the main window when a display is there,
# otherwise a command-line run that shows the program answering without windows.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
EXE="$PWD/build/bin/db2gravelin"
"$EXE" --version
if [ -n "${DISPLAY:-}" ]; then
  echo "demo: opening the main window"
  exec "$EXE"
fi
echo "demo: no display; a command-line run with a log file:"
log="$(mktemp -d)/demo.log"
set +e
"$EXE" "logfile=$log"
status=$?
set -e
echo "demo: exit status $status; log file $log:"
cat "$log"
echo "demo: run 'xvfb-run $EXE' or start it on a desktop to see the main window"
