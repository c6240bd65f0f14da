#!/usr/bin/env bash
# Installs the npm packages of every Node project in the repository from their lock files,
# only where node_modules is missing or older than the lock file.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/node-env.sh
for dir in backend/services/native-backend web tests/e2e bench; do
  [ -f "$dir/package-lock.json" ] || continue
  # A project without packages has nothing to install (npm ci would leave no stamp and run every time).
  grep -q '"node_modules/' "$dir/package-lock.json" || continue
  stamp="$dir/node_modules/.package-lock.json"
  if [ ! -f "$stamp" ] || [ "$dir/package-lock.json" -nt "$stamp" ]; then
    echo "npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund)
  fi
done
