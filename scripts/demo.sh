#!/usr/bin/env bash
# The program's main job on the embedded default: builds everything, makes an
# SQLite database with a table of LOBs of every kind (text, multi-byte text, RTF,
# XML, HTML, JSON, PNG, JPEG, PDF, binary, empty, null), then runs an export task
# and an import task through the command line, as a scheduler would.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
BIN="$PWD/build/bin"
DEMO=${DEMO_DIR:-$PWD/demo-output}
rm -rf "$DEMO"
mkdir -p "$DEMO"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo
"$BIN/gravelin_demo_data" "$DEMO"

run() {
  echo
  echo "demo: db2gravelin $*"
  set +e
  "$BIN/db2gravelin" "$@"
  local status=$?
  set -e
  echo "demo: exit status $status"
}
run "task=$DEMO/export-documents.elt" "logfile=$DEMO/demo.log"
echo "demo: files written to $DEMO/exported:"
ls -l "$DEMO/exported"
run "task=$DEMO/import-documents.ilt" "logfile=$DEMO/demo.log"
echo "demo: rows imported into DOCUMENTS_COPY:"
sqlite3 -column -header "$DEMO/demo.sqlite" \
  "select NAME, length(CONTENT) as BYTES from DOCUMENTS_COPY order by NAME"
echo "demo: round trip (a null value is exported as an empty file):"
sqlite3 "$DEMO/demo.sqlite" \
  "select count(*) || ' of ' || (select count(*) from DOCUMENTS) || ' values came back byte for byte'
   from DOCUMENTS d join DOCUMENTS_COPY c on c.NAME = d.NAME || '.' || d.EXT
   where c.CONTENT = d.CONTENT or (d.CONTENT is null and length(c.CONTENT) = 0)"
echo
echo "demo: log file $DEMO/demo.log:"
cat "$DEMO/demo.log"
echo
echo "demo: the task files can be run again: $BIN/db2gravelin task=$DEMO/export-documents.elt logfile=$DEMO/demo.log"
echo "demo: the main window: $BIN/db2gravelin (needs a display; try xvfb-run)"
