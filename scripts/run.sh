#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
build="${TSW_BUILD_DIR:-$root/build}"
# The editor window is not built yet: what exists is the rendering core.
# Show it at work by timing its renders and encoders.
echo "The editor is not part of this build yet; running the rendering core's benchmarks instead."
"$build/bench/tsw_bench"
