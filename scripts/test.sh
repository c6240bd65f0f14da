#!/usr/bin/env bash
# Runs every suite: native unit tests, the service, the page, the end-to-end tests.
set -uo pipefail
cd "$(dirname "$0")/.."
export npm_config_nodedir=/usr
failed=()

suite() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then echo "=== $name: ok"; else echo "=== $name: FAILED"; failed+=("$name"); fi
}

[ -d build ] && suite native bash -c 'cd build && ctest --output-on-failure -j4'
[ -f backend/services/native-backend/package.json ] && suite service bash -c 'cd backend/services/native-backend && npm test'
[ -f web/package.json ] && suite page bash -c 'cd web && npm test'
[ -f tests/e2e/package.json ] && suite e2e bash -c 'cd tests/e2e && npm test'

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
