#!/usr/bin/env bash
# From a fresh Debian 12 machine to a passed test run: installs the packages,
# builds, starts the test servers and runs every test with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# shellcheck disable=SC1091
source scripts/start-services.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j "${JOBS:-2}" --timeout 900
