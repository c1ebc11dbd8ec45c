#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"
bin="${TSW_BUILD_DIR:-$root/build}/bin"
# The editor window is not built yet. Until it is, show what the program
# makes: the sample projects rendered by the headless renderer.
out="${TSW_OUTPUT_DIR:-$root/build/samples}"
mkdir -p "$out"
echo "The editor window is not part of this build yet; rendering the sample projects with tsw-render instead."
for project in "$root"/examples/*.tsw; do
  name="$(basename "$project" .tsw)"
  "$bin/tsw-render" "$project" "$out/$name.png"
  "$bin/tsw-render" --preview "$project" "$out/$name-preview.png"
  echo "  $out/$name.png"
done
