#!/usr/bin/env bash
# Runs every benchmark to its end, one after another; each prints its own figures and ratios. A benchmark
# that fails is named at the end, and the run then exits 1.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/node-env.sh

benchmarks=(
  "bash bench/native/run.sh"
  "node bench/service/service-bench.mjs"
  "node bench/service/chat-history-bench.mjs"
  "node bench/page/asset-sizes.mjs"
  "node bench/page/code-tree.mjs"
  "node bench/page/editor-large-file.mjs"
  "node bench/page/tree-render.mjs"
  "node bench/page/mount-time.mjs"
  "node bench/page/plugin-startup.mjs"
  "node bench/page/markdown-core.mjs"
  "node bench/page/markdown-typing.mjs"
  "node bench/page/import.mjs"
  "node bench/page/chat-panel.mjs"
  "node bench/shell/startup.mjs 5"
  "node bench/shell/idle.mjs"
  "node bench/shell/git-shaped-repo.mjs"
  "node bench/terminal/terminal-bench.mjs"
  "node bench/terminal/pane-bench.mjs"
)

failed=()
for benchmark in "${benchmarks[@]}"; do
  echo "### $benchmark"
  started=$SECONDS
  if $benchmark; then
    echo "### $benchmark: done in $((SECONDS - started)) s"
  else
    echo "### $benchmark: FAILED (exit $?) after $((SECONDS - started)) s"
    failed+=("$benchmark")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  printf 'Benchmarks that failed:\n'
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
echo "Every benchmark ran to its end."
