#!/usr/bin/env bash
# Installs the npm packages of the Node projects named (every one in the repository when none is) from
# their lock files, only where node_modules is missing or older than the lock file.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-env.sh
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(backend/services/native-backend web tests/e2e bench)
for dir in "${dirs[@]}"; do
  [ -f "$dir/package-lock.json" ] || continue
  # A project without packages has nothing to install (npm ci would leave no stamp and run every time).
  grep -q '"node_modules/' "$dir/package-lock.json" || continue
  stamp="$dir/node_modules/.package-lock.json"
  if [ ! -f "$stamp" ] || [ "$dir/package-lock.json" -nt "$stamp" ]; then
    # A registry connection that drops mid-download fails the whole install; npm ci starts afresh
    # each time, so trying again is safe.
    for attempt in 1 2 3; do
      echo "npm ci in $dir"
      (cd "$dir" && npm ci --no-audit --no-fund) && break
      [ "$attempt" -lt 3 ] || exit 1
      echo "npm ci in $dir failed; trying again"
      sleep $((attempt * 5))
    done
  fi
done
