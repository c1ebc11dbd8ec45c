#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor. Any arguments are
# passed on (a project file to open).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
bin="${TSW_BUILD_DIR:-$root/build}/bin"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No graphical display found (DISPLAY and WAYLAND_DISPLAY are not set): the editor needs one." >&2
  echo "Start this command from a desktop session, or render a project without a display:" >&2
  echo "  $bin/tsw-render $root/examples/classic.tsw classic.png" >&2
  exit 1
fi
exec "$bin/tsw" "$@"
