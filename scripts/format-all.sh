#!/usr/bin/env bash
# Rewrites every file of the page and of the workspace service in the shared Prettier format (.prettierrc.json),
# leaving out what each package's .prettierignore names. Installs the packages first where they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/npm-deps.sh
for dir in backend/services/native-backend web; do
  echo "prettier --write in $dir"
  (cd "$dir" && npx --no-install prettier --write --log-level warn .)
done
