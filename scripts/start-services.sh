#!/usr/bin/env bash
# Starts every service the tests need (each scripts/services/*.sh, idempotent) and
# writes the variables the tests read to $GRAVELIN_TEST_DIR/env.sh.
# Usage: source scripts/start-services.sh   (exports the variables into the caller)
_gravelin_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export GRAVELIN_TEST_DIR=${GRAVELIN_TEST_DIR:-/tmp/gravelin-test-services}
mkdir -p "$GRAVELIN_TEST_DIR"
echo "export GRAVELIN_TEST_DIR=\"$GRAVELIN_TEST_DIR\"" > "$GRAVELIN_TEST_DIR/env.sh"
for _svc in "$_gravelin_root"/scripts/services/*.sh; do
  [ -e "$_svc" ] || continue
  echo "start-services: $(basename "$_svc")"
  bash "$_svc" || { echo "start-services: $(basename "$_svc") failed" >&2; return 1 2>/dev/null || exit 1; }
done
# shellcheck disable=SC1091
source "$GRAVELIN_TEST_DIR/env.sh"
