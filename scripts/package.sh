#!/usr/bin/env bash
# Builds the Debian package (build/db2gravelin_<version>_<arch>.deb) and checks it
# the way a clean Debian 12 machine would meet it: unpacked into an empty root
# with dpkg -x, the program's libraries are all found (ldd), every package it
# depends on is one apt knows, and its desktop entry is valid.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
[ -f "$BUILD_DIR/CMakeCache.txt" ] || bash scripts/build.sh
cmake --build "$BUILD_DIR" -j "${JOBS:-2}" --target db2gravelin gravelin_data >/dev/null
(cd "$BUILD_DIR" && cpack --config CPackConfig.cmake -G DEB >/dev/null 2>&1) ||
  { echo "package: cpack failed" >&2; exit 1; }
DEB=$(ls -t "$BUILD_DIR"/db2gravelin_*.deb | head -1)
echo "package: $DEB ($(du -h "$DEB" | cut -f1))"

ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
dpkg-deb -x "$DEB" "$ROOT"
status=0
missing=$(ldd "$ROOT/usr/bin/db2gravelin" | grep 'not found' || true)
if [ -n "$missing" ]; then
  echo "package: libraries not found:" >&2
  echo "$missing" >&2
  status=1
fi
depends=$(dpkg-deb -f "$DEB" Depends)
recommends=$(dpkg-deb -f "$DEB" Recommends)
echo "package: Depends: $depends"
echo "package: Recommends: $recommends"
for name in $(echo "$depends, $recommends" | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ *//; s/ *$//' | grep -v '^$'); do
  if ! apt-cache show "$name" >/dev/null 2>&1; then
    echo "package: depends on $name, which apt does not know" >&2
    status=1
  fi
done
# Every library the program itself names comes from a package it depends on.
for needed in $(readelf -d "$ROOT/usr/bin/db2gravelin" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
  library=$(ldd "$ROOT/usr/bin/db2gravelin" | awk -v n="$needed" '$1 == n {print $3}')
  owner=$(dpkg -S "$library" 2>/dev/null | cut -d: -f1 | head -1 || true)
  [ -n "$owner" ] || owner=$(dpkg -S "$(readlink -f "$library")" 2>/dev/null | cut -d: -f1 | head -1 || true)
  if [ -z "$owner" ] || ! echo "$depends" | tr ',' '\n' | sed -E 's/\(.*\)//; s/ //g' | grep -qxF "$owner"; then
    echo "package: needs $needed (of ${owner:-no package}), which it does not depend on" >&2
    status=1
  fi
done
desktop-file-validate "$ROOT/usr/share/applications/db2gravelin.desktop" || status=1
for file in usr/share/doc/db2gravelin/index.html usr/share/doc/db2gravelin/logon.html \
  usr/share/man/man1/db2gravelin.1.gz usr/share/mime/packages/db2gravelin.xml \
  usr/share/icons/hicolor/scalable/apps/db2gravelin.svg; do
  [ -f "$ROOT/$file" ] || { echo "package: $file is missing" >&2; status=1; }
done
"$ROOT/usr/bin/db2gravelin" --version | grep -q "^DB2Gravelin " || status=1
[ $status -eq 0 ] && echo "package: unpacked into an empty root, every library found"
exit $status
