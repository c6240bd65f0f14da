#!/usr/bin/env bash
# Starts the desktop shell from the repository root, so it finds the service folder.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found; starting under Xvfb." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ./build/quorvel
fi
exec ./build/quorvel
