#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the demo need.
# Idempotent; run as root (or through sudo) on Debian 12.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang-format git ccache
  # libraries
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqscintilla2-qt6-dev qt6-pdf-dev
  qt6-image-formats-plugins libgl-dev
  unixodbc unixodbc-dev odbc-postgresql libsqliteodbc sqlite3
  libssh-dev nettle-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql postgresql-client openssh-server openssh-client openssl
  xvfb xauth x11-apps xdotool imagemagick fonts-dejavu-core
  # fuzzing (scripts/fuzz.sh)
  clang libclang-rt-14-dev
  # the windows' own SVG pictures
  libqt6svg6
  # the desktop entry's check, the icon's PNG sizes, the manual page's check, the package
  desktop-file-utils librsvg2-bin groff-base dpkg-dev file lintian appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
