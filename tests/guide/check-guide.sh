#!/usr/bin/env bash
# The user guide and the files installed beside the program:
#  - every guide page the windows open exists in the build tree and in an install,
#    both in share/db2gravelin (kept where /usr/share/doc is left out) and, through
#    links into it, in share/doc/db2gravelin;
#  - every link and picture of the guide resolves (anchors included), nothing is
#    fetched from the network, and every page is reachable from the contents page;
#  - the install holds the program, the manual page, a valid desktop entry, the
#    icon, the task files' MIME types (case-sensitive globs) and the AppStream
#    metadata where the freedesktop conventions say, and the DEP-5 copyright and
#    the changelog where Debian's do.
# Usage: check-guide.sh <source dir> <build dir>
set -uo pipefail
SRC=$1
BUILD=$2
DOC=share/doc/db2gravelin
GUIDE=share/db2gravelin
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
  [ -f "$PREFIX/$GUIDE/$page" ] && [ ! -L "$PREFIX/$GUIDE/$page" ] ||
    fail "the windows open $page, missing in the install ($PREFIX/$GUIDE)"
done
# Every file of the guide is in share/db2gravelin; share/doc/db2gravelin links to it
# with relative links, so a system without /usr/share/doc still has the guide.
(cd "$SRC/docs" && find . -type f) | while IFS= read -r file; do
  [ -f "$PREFIX/$GUIDE/$file" ] || echo "FAIL: not installed: $GUIDE/${file#./}"
  [ -f "$PREFIX/$DOC/$file" ] || echo "FAIL: not reachable: $DOC/${file#./}"
done | grep . && fail "the guide is not all installed"
for entry in "$PREFIX/$DOC"/*; do
  case ${entry##*/} in copyright | changelog.gz) continue ;; esac
  target=$(readlink "$entry") || {
    fail "$DOC/${entry##*/} is a copy, not a link into $GUIDE"
    continue
  }
  [ "$target" = "../../db2gravelin/${entry##*/}" ] || fail "$DOC/${entry##*/} links to $target"
done
for file in bin/db2gravelin share/man/man1/db2gravelin.1.gz share/applications/db2gravelin.desktop \
  share/mime/packages/db2gravelin.xml share/icons/hicolor/scalable/apps/db2gravelin.svg \
  share/icons/hicolor/48x48/apps/db2gravelin.png share/icons/hicolor/256x256/apps/db2gravelin.png \
  share/metainfo/db2gravelin.metainfo.xml $DOC/copyright $DOC/changelog.gz; do
  [ -f "$PREFIX/$file" ] || fail "not installed: $file"
done
[ -x "$PREFIX/bin/db2gravelin" ] || fail "the installed program is not executable"
# The PDF view's checking helper, where the program looks for it (bin/../libexec).
[ -x "$PREFIX/libexec/db2gravelin/db2gravelin-pdfcheck" ] || fail "not installed: the PDF checking helper"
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
  # Case-sensitive: an upper-case .ELT is not a task file the program reads.
  for pattern in '*.ilt' '*.elt'; do
    grep -qF "<glob pattern=\"$pattern\" case-sensitive=\"true\"/>" "$PREFIX/share/mime/packages/db2gravelin.xml" ||
      fail "the MIME types lack $pattern, case-sensitive"
  done
  [ "$(grep -c '<glob ' "$PREFIX/share/mime/packages/db2gravelin.xml")" -eq 2 ] ||
    fail "the MIME types have globs besides *.ilt and *.elt"
  for type in $(grep -oE 'application/x-db2gravelin-[a-z-]+' "$PREFIX/share/mime/packages/db2gravelin.xml" | sort -u); do
    grep -q "MimeType=.*$type;" "$PREFIX/share/applications/db2gravelin.desktop" ||
      fail "the desktop entry does not take $type"
  done
fi
if [ -f "$PREFIX/$DOC/copyright" ]; then
  head -1 "$PREFIX/$DOC/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable (DEP-5) format"
  grep -q '^Copyright: ' "$PREFIX/$DOC/copyright" || fail "the copyright file names no copyright holder"
fi
if [ -f "$PREFIX/$DOC/changelog.gz" ]; then
  gzip -dc "$PREFIX/$DOC/changelog.gz" | head -1 | grep -qE '^db2gravelin \([0-9.]+\) ' ||
    fail "the changelog does not start with an entry of the package"
fi
metainfo=$PREFIX/share/metainfo/db2gravelin.metainfo.xml
if [ -f "$metainfo" ]; then
  grep -q '<launchable type="desktop-id">db2gravelin.desktop</launchable>' "$metainfo" ||
    fail "the AppStream metadata does not name the desktop entry"
  if command -v appstreamcli >/dev/null; then
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1)
    echo "$out" | grep -qE '^E: ' && fail "appstreamcli: $out"
  fi
fi
if [ -f "$PREFIX/share/man/man1/db2gravelin.1.gz" ]; then
  for variable in XDG_CONFIG_HOME XDG_CACHE_HOME ODBCINI ODBCSYSINI GRAVELIN_CRONTAB db2gravelin\\-temp; do
    gzip -dc "$PREFIX/share/man/man1/db2gravelin.1.gz" | sed -n '/^\.SH ENVIRONMENT/,/^\.SH FILES/p' |
      grep -qF "$variable" || fail "the manual page's ENVIRONMENT section lacks $variable"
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
