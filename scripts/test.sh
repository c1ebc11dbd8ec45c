#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" "$@"
cd "${TSW_BUILD_DIR:-$root/build}"
ctest --output-on-failure -j "$(nproc)"
