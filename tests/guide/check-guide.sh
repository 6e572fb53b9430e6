#!/usr/bin/env bash
# The user guide and the files installed beside the program:
#  - every guide page the windows open exists in the build tree and in an install;
#  - every link and picture of the guide resolves (anchors included), nothing is
#    fetched from the network, and every page is reachable from the contents page;
#  - the install holds the program, the manual page, a valid desktop entry, the
#    icon and the task files' MIME types where the freedesktop conventions say.
# Usage: check-guide.sh <source dir> <build dir>
set -uo pipefail
SRC=$1
BUILD=$2
DOC=share/doc/db2gravelin
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The pages the windows open: the names given to HelpPageUrl and HelpPage.
mapfile -t opened < <(grep -rhoE 'QStringLiteral\("[A-Za-z0-9_-]+\.html"\)' "$SRC/src/ui" |
  sed -E 's/.*"(.*)".*/\1/' | sort -u)
[ ${#opened[@]} -gt 0 ] || fail "no guide page named in src/ui"

for page in "${opened[@]}"; do
  [ -f "$BUILD/$DOC/$page" ] || fail "the windows open $page, missing in the build tree ($BUILD/$DOC)"
done

PREFIX=$(mktemp -d)
trap 'rm -rf "$PREFIX"' EXIT
for component in program guide; do
  cmake --install "$BUILD" --prefix "$PREFIX" --component "$component" >/dev/null ||
    fail "cmake --install of the component $component"
done
for page in "${opened[@]}"; do
  [ -f "$PREFIX/$DOC/$page" ] || fail "the windows open $page, missing in the install ($PREFIX/$DOC)"
done
for file in bin/db2gravelin share/man/man1/db2gravelin.1.gz share/applications/db2gravelin.desktop \
  share/mime/packages/db2gravelin.xml share/icons/hicolor/scalable/apps/db2gravelin.svg \
  share/icons/hicolor/48x48/apps/db2gravelin.png share/icons/hicolor/256x256/apps/db2gravelin.png \
  $DOC/copyright; do
  [ -f "$PREFIX/$file" ] || fail "not installed: $file"
done
[ -x "$PREFIX/bin/db2gravelin" ] || fail "the installed program is not executable"
if [ -f "$PREFIX/share/applications/db2gravelin.desktop" ]; then
  if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$PREFIX/share/applications/db2gravelin.desktop" 2>&1) ||
      fail "desktop-file-validate: $out"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
  else
    fail "desktop-file-validate is missing (scripts/install-deps.sh)"
  fi
  grep -q '^Exec=db2gravelin --open %f$' "$PREFIX/share/applications/db2gravelin.desktop" ||
    fail "the desktop entry does not open files with --open"
fi
if [ -f "$PREFIX/share/mime/packages/db2gravelin.xml" ]; then
  for pattern in '*.ilt' '*.elt'; do
    grep -qF "<glob pattern=\"$pattern\"/>" "$PREFIX/share/mime/packages/db2gravelin.xml" ||
      fail "the MIME types lack $pattern"
  done
  for type in $(grep -oE 'application/x-db2gravelin-[a-z-]+' "$PREFIX/share/mime/packages/db2gravelin.xml" | sort -u); do
    grep -q "MimeType=.*$type;" "$PREFIX/share/applications/db2gravelin.desktop" ||
      fail "the desktop entry does not take $type"
  done
fi
if [ -f "$PREFIX/share/man/man1/db2gravelin.1.gz" ] && command -v groff >/dev/null; then
  warnings=$(gzip -dc "$PREFIX/share/man/man1/db2gravelin.1.gz" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "the manual page: $warnings"
fi

# Links and pictures of every page.
cd "$SRC/docs" || exit 1
shopt -s nullglob
pages=(*.html)
[ ${#pages[@]} -gt 0 ] || fail "the guide has no pages"
for page in "${pages[@]}"; do
  grep -q '<title>[^<]' "$page" || fail "$page has no title"
  while IFS= read -r ref; do
    attribute=${ref%%=*}
    target=${ref#*=\"}
    target=${target%\"}
    case $target in
    http://* | https://* | //*)
      [ "$attribute" = href ] || fail "$page loads $target from the network"
      continue
      ;;
    mailto:*) continue ;;
    "") fail "$page has an empty $attribute" && continue ;;
    esac
    file=${target%%#*}
    anchor=
    [[ $target == *#* ]] && anchor=${target#*#}
    [ -n "$file" ] || file=$page
    if [ ! -f "$file" ]; then
      fail "$page: $attribute=\"$target\" names a missing file"
      continue
    fi
    if [ -n "$anchor" ] && ! grep -q "id=\"$anchor\"" "$file"; then
      fail "$page: $attribute=\"$target\" names a missing anchor"
    fi
  done < <(grep -oE '(href|src)="[^"]*"' "$page")
done
for page in "${pages[@]}"; do
  [ "$page" = index.html ] && continue
  grep -q "href=\"$page\"" index.html || fail "$page is not reachable from index.html"
done
for picture in images/*; do
  grep -q "src=\"$picture\"" "${pages[@]}" || fail "$picture is used by no page"
done

if [ $failures -gt 0 ]; then
  echo "$failures problem(s) in the guide and the installed files"
  exit 1
fi
echo "guide: ${#pages[@]} pages, opened by the windows: ${opened[*]}; links, pictures and installed files in order"
