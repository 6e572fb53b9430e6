#!/usr/bin/env bash
# Builds the Debian package (build-pkg/db2gravelin_<version>_<arch>.deb, with its
# debugging symbols in db2gravelin-dbgsym_<version>_<arch>.ddeb) and checks it:
#  - lintian reports no error and no warning;
#  - unpacked into an empty root with dpkg -x, the program's libraries are all
#    found (ldd), every package it depends on is one apt knows, it is stripped and
#    built with Debian's hardening flags, and its desktop entry and AppStream
#    metadata are valid.
# Only the program and its data are built, with the flags of dpkg-buildflags, in
# a folder of their own (BUILD_DIR, default build-pkg). The packages the build and
# the checks need are installed when missing (as root or through sudo).
# GRAVELIN_MAINTAINER and GRAVELIN_HOMEPAGE in the environment set the package's
# Maintainer and Homepage fields (see README.md, Installing).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-pkg}

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache dpkg-dev file
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqscintilla2-qt6-dev qt6-pdf-dev libgl-dev
  unixodbc-dev libssh-dev nettle-dev
  lintian appstream desktop-file-utils
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "package: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian's hardening flags (all of them: bindnow and PIE too).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CXXFLAGS=$(dpkg-buildflags --get CXXFLAGS)
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
options=(-DGRAVELIN_BUILD_TESTS=OFF -DGRAVELIN_BUILD_BENCH=OFF -DGRAVELIN_BUILD_FUZZ=OFF
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-DNDEBUG
  "-DCMAKE_CXX_FLAGS=$CPPFLAGS $CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS")
[ -z "${GRAVELIN_MAINTAINER:-}" ] || options+=("-DGRAVELIN_MAINTAINER=$GRAVELIN_MAINTAINER")
[ -z "${GRAVELIN_HOMEPAGE:-}" ] || options+=("-DGRAVELIN_HOMEPAGE=$GRAVELIN_HOMEPAGE")
cmake -S . -B "$BUILD_DIR" -G Ninja "${options[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "${JOBS:-2}" --target db2gravelin gravelin_data >/dev/null
rm -f "$BUILD_DIR"/db2gravelin*.deb "$BUILD_DIR"/db2gravelin*.ddeb
(cd "$BUILD_DIR" && cpack --config CPackConfig.cmake -G DEB >cpack.log 2>&1) ||
  { cat "$BUILD_DIR/cpack.log" >&2; echo "package: cpack failed" >&2; exit 1; }
DEB=$(ls "$BUILD_DIR"/db2gravelin_*.deb)
DDEB=$(ls "$BUILD_DIR"/db2gravelin-dbgsym_*.ddeb 2>/dev/null || true)
echo "package: $DEB ($(du -h "$DEB" | cut -f1))"
status=0
[ -n "$DDEB" ] && echo "package: $DDEB ($(du -h "$DDEB" | cut -f1))" ||
  { echo "package: no debugging-symbol package" >&2; status=1; }
# CPack writes the debugging-symbol package's md5sums with its own staging paths and
# gives it no documentation folder: it is packed again with paths relative to the root
# and its documentation folder a link to the program's, as Debian's own -dbgsym
# packages have.
if [ -n "$DDEB" ]; then
  STAGE=$(mktemp -d)
  dpkg-deb -R "$DDEB" "$STAGE/pkg"
  mkdir -p "$STAGE/pkg/usr/share/doc"
  ln -sfn db2gravelin "$STAGE/pkg/usr/share/doc/db2gravelin-dbgsym"
  (cd "$STAGE/pkg" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  dpkg-deb --root-owner-group -Zxz --build "$STAGE/pkg" "$DDEB" >/dev/null
  rm -rf "$STAGE"
fi
maintainer=$(dpkg-deb -f "$DEB" Maintainer)
case $maintainer in
*.invalid\>) echo "package: Maintainer is the placeholder $maintainer; set GRAVELIN_MAINTAINER for a release" ;;
esac

# lintian: no error, no warning (informational tags are shown, not failed on).
report=$(lintian --info --tag-display-limit 0 "$DEB" $DDEB 2>&1 | grep -v 'running with root privileges' || true)
[ -z "$report" ] || echo "$report"
if grep -qE '^[EW]: ' <<<"$report"; then
  echo "package: lintian reports errors or warnings" >&2
  status=1
else
  echo "package: lintian: no errors, no warnings"
fi

ROOT=$(mktemp -d)
trap 'rm -rf "$ROOT"' EXIT
dpkg-deb -x "$DEB" "$ROOT"
PROGRAM=$ROOT/usr/bin/db2gravelin
libraries=$(ldd "$PROGRAM")
missing=$(grep 'not found' <<<"$libraries" || true)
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
if grep -q 'odbc-postgresql' <<<"$recommends"; then
  echo "package: recommends the PostgreSQL driver, which only the tests use" >&2
  status=1
fi
# Every library the program itself names comes from a package it depends on.
for needed in $(readelf -d "$PROGRAM" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
  # The dynamic loader has no "=>": its own path is the library.
  library=$(ldd "$PROGRAM" | awk -v n="$needed" '$1 == n {print $3} $2 != "=>" && $1 ~ ("/" n "$") {print $1}' | head -1)
  owner=$(dpkg -S "$library" 2>/dev/null | cut -d: -f1 | head -1 || true)
  [ -n "$owner" ] || owner=$(dpkg -S "$(readlink -f "$library")" 2>/dev/null | cut -d: -f1 | head -1 || true)
  if [ -z "$owner" ] || ! echo "$depends" | tr ',' '\n' | sed -E 's/\(.*\)//; s/ //g' | grep -qxF "$owner"; then
    echo "package: needs $needed (of ${owner:-no package}), which it does not depend on" >&2
    status=1
  fi
done
# Stripped, hardened, with its symbols in the .ddeb under its build id. (Outputs
# are read whole: grep -q ending a pipe early would fail it under pipefail.)
kind=$(file "$PROGRAM")
dynamic=$(readelf -dW "$PROGRAM")
segments=$(readelf -lW "$PROGRAM")
symbols=$(readelf -sW --dyn-syms "$PROGRAM")
grep -q ', stripped' <<<"$kind" || { echo "package: the program is not stripped" >&2; status=1; }
grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || { echo "package: the program is not linked with -z now" >&2; status=1; }
grep -q GNU_RELRO <<<"$segments" || { echo "package: the program has no RELRO" >&2; status=1; }
grep -q '__stack_chk_fail' <<<"$symbols" || { echo "package: no stack protector" >&2; status=1; }
grep -qE '__[a-z]+_chk@' <<<"$symbols" || { echo "package: no fortified functions" >&2; status=1; }
if [ -n "$DDEB" ]; then
  build_id=$(readelf -n "$PROGRAM" | sed -nE 's/.*Build ID: ([0-9a-f]+).*/\1/p')
  contents=$(dpkg-deb -c "$DDEB")
  grep -q "usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$contents" ||
    { echo "package: the .ddeb lacks the symbols of build id $build_id" >&2; status=1; }
fi
desktop-file-validate "$ROOT/usr/share/applications/db2gravelin.desktop" || status=1
# AppStream: errors fail; the program's id is its desktop entry's name, which
# appstreamcli would rather see as a reverse domain name (a warning).
appstream=$(appstreamcli validate --no-net "$ROOT/usr/share/metainfo/db2gravelin.metainfo.xml" 2>&1 || true)
if grep -qE '^E: ' <<<"$appstream"; then
  echo "$appstream" >&2
  echo "package: the AppStream metadata is invalid" >&2
  status=1
fi
for file in usr/share/db2gravelin/index.html usr/share/db2gravelin/logon.html \
  usr/share/doc/db2gravelin/index.html usr/share/doc/db2gravelin/logon.html \
  usr/share/doc/db2gravelin/copyright usr/share/doc/db2gravelin/changelog.gz \
  usr/share/man/man1/db2gravelin.1.gz usr/share/mime/packages/db2gravelin.xml \
  usr/share/metainfo/db2gravelin.metainfo.xml usr/share/icons/hicolor/scalable/apps/db2gravelin.svg; do
  [ -f "$ROOT/$file" ] || { echo "package: $file is missing" >&2; status=1; }
done
# The PDF view's checking helper, where the program looks for it.
[ -x "$ROOT/usr/libexec/db2gravelin/db2gravelin-pdfcheck" ] ||
  { echo "package: usr/libexec/db2gravelin/db2gravelin-pdfcheck is missing" >&2; status=1; }
"$PROGRAM" --version | grep -q "^DB2Gravelin " || status=1
[ $status -eq 0 ] && echo "package: lintian clean, unpacked into an empty root, every library found"
exit $status
