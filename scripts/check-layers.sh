#!/usr/bin/env bash
# Prints every include that goes against the layer direction and fails when there
# is one. The build enforces the same rule; this check names the offending lines
# without a build.
#   base (util, log, settings) <- dataaccess <- db <- transfer <- tasks <- app
#   db <- tablecreate <- app
#   app <- uikit <- viewers <- ui
set -euo pipefail
cd "$(dirname "$0")/.."

base="util log settings"
declare -A sees=(
  [util]="$base"
  [log]="$base"
  [settings]="$base"
  [dataaccess]="$base dataaccess"
  [db]="$base dataaccess db"
  [transfer]="$base dataaccess db transfer"
  [tasks]="$base dataaccess db transfer tasks"
  [tablecreate]="$base dataaccess db tablecreate"
  [app]="$base dataaccess db transfer tasks tablecreate app"
  [uikit]="$base dataaccess db transfer tasks tablecreate app uikit"
  [viewers]="$base dataaccess db transfer tasks tablecreate app uikit viewers"
  [ui]="$base dataaccess db transfer tasks tablecreate app uikit viewers ui"
)

bad=0
for layer in "${!sees[@]}"; do
  [ -d "src/$layer" ] || continue
  allowed=" ${sees[$layer]} "
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$rest")
    [ "$file" = "src/app/main.cpp" ] && continue # the executable sits on top of every layer
    if [[ "$allowed" != *" $target "* ]]; then
      echo "$file:$line: $layer must not include $target/ (${rest#*:})"
      bad=1
    fi
  done < <(grep -rnE '^\s*#\s*include "[^/"]+/' "src/$layer" || true)
done
if [ $bad -ne 0 ]; then
  echo "check-layers: includes against the layer direction" >&2
  exit 1
fi
echo "check-layers: every include follows the layer direction"
