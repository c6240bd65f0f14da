#!/usr/bin/env bash
# Runs every suite: native unit tests, the service, lint, the page, the end-to-end tests, sized to the machine.
# The plan comes from the cores this process may use (nproc follows taskset) and the memory available:
# suites run in lanes side by side only when the cores allow it, and each suite's worker count comes from
# the share of cores its lane has, so that on two cores nothing waits on a starved neighbour. The end-to-end
# and browser files take a network namespace each when the machine allows it; without namespaces every
# suite runs one after another and those files one at a time. Each suite is printed whole when it ends.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/node-env.sh
failed=()
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

cores=$(nproc)
mem_gib=$(awk '/^MemAvailable:/ { printf "%d", $2 / 1048576 }' /proc/meminfo)
isolated=0
unshare --net -- ip link set lo up 2>/dev/null && isolated=1

min() { local m=$1; for v in "$@"; do ((v < m)) && m=$v; done; echo "$m"; }
at_least_one() { ((${1} < 1)) && echo 1 || echo "$1"; }

# Lanes: from six cores, three side by side: the end-to-end files and then lint, the browser files, and
# the rest (native, service, the page's types and unit tests) one after another. Below that, one. Lint
# follows the end-to-end files, which end first, so that it never takes processor time from their windows.
lanes=1
((isolated && cores >= 6 && mem_gib >= 8)) && lanes=3
# A shell under test or a browser file with its service keeps about one and a half cores busy and
# needs about 1.5 GiB; the end-to-end and browser lanes take a third of the cores each. Three files of
# each at once on eight cores overloaded the machine (windows that never came, keys that were lost).
share=$((cores / lanes))
e2e_jobs=$(at_least_one "$(min 3 "$share" $((mem_gib / 4)))")
browser_jobs=$(at_least_one "$(min 3 "$share" $((mem_gib / 4)))")
unit_workers=$(at_least_one "$(min 4 "$share")")
service_jobs=$(at_least_one "$(min 4 "$share")")
# Beside the other lanes the service tests, which mostly wait on git, take one more.
((lanes == 3)) && service_jobs=$(min 4 $((share + 1)))
native_jobs=$(at_least_one "$share")
((lanes == 1)) && { e2e_jobs=1; browser_jobs=1; }
((isolated)) || { e2e_jobs=1; browser_jobs=1; }

echo "Test plan: $cores cores, $mem_gib GiB free, $lanes lane(s)$( ((isolated)) || echo ', no network namespaces'):" \
  "native -j$native_jobs, service $service_jobs at a time, page $unit_workers unit workers, $browser_jobs browser files" \
  "at a time, e2e $e2e_jobs files at a time"

native="cd build && ctest --output-on-failure -j$native_jobs"
service="cd backend/services/native-backend && node --test --test-concurrency=$service_jobs tests/"
# The page was built by make; its own npm test builds it again for use on its own.
unit="cd web && npm run typecheck && npx vitest run --project 'unit*' --maxWorkers=$unit_workers"
browser="cd web && QUORVEL_BROWSER_JOBS=$browser_jobs node tests/browser/run-isolated.mjs"
# Lint of both packages (ESLint and Prettier, cached in node_modules/.cache): both run, either fails the step.
lint="(cd backend/services/native-backend && npm run --silent lint); status=\$?; (cd web && npm run --silent lint) || status=1; exit \$status"
e2e="cd tests/e2e && QUORVEL_E2E_JOBS=$e2e_jobs npm test"

suites=()
[ -d build ] && suites+=("native|$native")
[ -f backend/services/native-backend/package.json ] && suites+=("service|$service")
[ -f web/package.json ] && suites+=("unit|$unit" "browser|$browser")
[ -f tests/e2e/package.json ] && suites+=("e2e|$e2e")
[ -f web/package.json ] && suites+=("lint|$lint")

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

# The suites of one lane, one after another.
run_lane() {
  for suite in "$@"; do run_suite "${suite%%|*}" "${suite#*|}"; done
}

lane_of() {
  # Three lanes: the end-to-end files and lint, the browser files, and every other suite.
  case "$lanes:$1" in
    1:*) echo 0 ;;
    *:e2e | *:lint) echo 0 ;;
    *:browser) echo 1 ;;
    *) echo 2 ;;
  esac
}

started=$SECONDS
pids=()
for ((lane = 0; lane < lanes; lane++)); do
  members=()
  for suite in "${suites[@]}"; do
    [ "$(lane_of "${suite%%|*}")" -eq "$lane" ] && members+=("$suite")
  done
  [ ${#members[@]} -gt 0 ] || continue
  run_lane "${members[@]}" &
  pids+=($!)
done
wait "${pids[@]}"

for suite in "${suites[@]}"; do
  name=${suite%%|*}
  read -r status seconds <"$logs/$name.status"
  report "$name" "$status" "$seconds"
done
echo "All suites took $((SECONDS - started)) s."

if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed suites: ${failed[*]}"
  exit 1
fi
echo "All suites passed."
