#!/usr/bin/env bash
# Runs every suite: native unit tests, the service, the page, the end-to-end tests.
# The end-to-end files take a network namespace each when the machine allows it; then nothing else binds
# the fixed ports in this namespace but the page's browser tests, and the four suites run side by side,
# each printed whole when it ends. Without namespaces they run one after another.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/node-env.sh
failed=()
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

suites=()
[ -d build ] && suites+=("native|cd build && ctest --output-on-failure -j4")
[ -f backend/services/native-backend/package.json ] && suites+=("service|cd backend/services/native-backend && npm test")
[ -f web/package.json ] && suites+=("page|cd web && npm test")
[ -f tests/e2e/package.json ] && suites+=("e2e|cd tests/e2e && npm test")

report() {
  local name=$1 status=$2 seconds=$3
  echo "=== $name"
  cat "$logs/$name.log"
  if [ "$status" -eq 0 ]; then echo "=== $name: ok in ${seconds} s"; else echo "=== $name: FAILED in ${seconds} s"; failed+=("$name"); fi
}

run_suite() {
  local name=$1 command=$2 started=$SECONDS
  bash -c "$command" >"$logs/$name.log" 2>&1
  echo "$? $((SECONDS - started))" >"$logs/$name.status"
}

if unshare --net -- ip link set lo up 2>/dev/null; then
  pids=()
  for suite in "${suites[@]}"; do
    run_suite "${suite%%|*}" "${suite#*|}" &
    pids+=($!)
  done
  wait "${pids[@]}"
else
  for suite in "${suites[@]}"; do run_suite "${suite%%|*}" "${suite#*|}"; done
fi
for suite in "${suites[@]}"; do
  name=${suite%%|*}
  read -r status seconds <"$logs/$name.status"
  report "$name" "$status" "$seconds"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
