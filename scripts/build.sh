#!/usr/bin/env bash
# Builds the page and the shell side by side: the shell's sources compile while the npm packages
# install and the page builds. The page needs only its own packages, so the others (the service's,
# whose native modules compile for a minute, and the test and benchmark tools) install beside it. The
# shell packs the built page into itself, so a last pass of the shell's build follows once the page is
# there (it packs and links again only what changed).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD:-build}

native() {
  cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_PAGE_PENDING="${1:-OFF}" >/dev/null
  cmake --build "$build_dir" -j"$(nproc)"
}

page() {
  bash scripts/npm-deps.sh web
  . scripts/node-env.sh
  if [ -f web/package.json ]; then (cd web && npm run build); fi
}

page &
page_pid=$!
bash scripts/npm-deps.sh backend/services/native-backend tests/e2e bench &
deps_pid=$!
native ON &
native_pid=$!
status=0
wait "$page_pid" || status=$?
wait "$deps_pid" || status=$?
wait "$native_pid" || status=$?
[ "$status" -eq 0 ] || exit "$status"
native
