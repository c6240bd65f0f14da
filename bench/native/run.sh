#!/usr/bin/env bash
# Builds and runs the native benchmarks; each prints its two measurements and their ratio.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" --target asset_bench bridge_bench -j"$(nproc)" >/dev/null
echo "== embedded asset serving"
"$build/bench/native/asset_bench"
echo "== command bridge"
WEBKIT_DISABLE_DMABUF_RENDERER=1 xvfb-run -a -s "-screen 0 1280x800x24" "$build/bench/native/bridge_bench"
