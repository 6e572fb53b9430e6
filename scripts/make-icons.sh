#!/usr/bin/env bash
# Renders the application icon (src/uikit/icons/db2gravelin.svg) into the PNG sizes
# the desktop looks for: data/icons/<size>/db2gravelin.png. Run it after changing
# the SVG and commit the pictures with it.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "make-icons: rsvg-convert is missing (scripts/install-deps.sh)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "data/icons/$size"
  rsvg-convert -w "$size" -h "$size" -o "data/icons/$size/db2gravelin.png" src/uikit/icons/db2gravelin.svg
done
echo "make-icons: data/icons/*/db2gravelin.png"
