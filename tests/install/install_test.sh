#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks the result as a
# package would ship it: the layout, the installed programs working from
# there, the desktop files passing their validators, the thumbnailer's
# command; then makes the Debian package and checks it as Debian's checker
# and a user's machine meet it: lintian, its dependencies, its files, and the
# programs unpacked from it rendering and reporting a crash of the editor.
#   install_test.sh BUILD_DIR EXAMPLES_DIR
set -euo pipefail
build="$1"
examples="$2"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tsw-install-XXXXXX")"
started=()
cleanup() {
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

root="$scratch/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
prefix="$root/usr"
program_dir="$prefix/lib/tandrel-stripewright"

# What must be there, relative to the prefix.
expected=(
  bin/tsw bin/tsw-render
  lib/tandrel-stripewright/tsw lib/tandrel-stripewright/tsw-render lib/tandrel-stripewright/tsw-crash-report
  lib/tandrel-stripewright/Glows lib/tandrel-stripewright/Scanlines lib/tandrel-stripewright/Highlights
  lib/tandrel-stripewright/tsw-help.html lib/tandrel-stripewright/tsw-help-images/main-general.png
  share/tandrel-stripewright/Glows share/tandrel-stripewright/Scanlines share/tandrel-stripewright/Highlights
  share/tandrel-stripewright/tsw-help.html share/tandrel-stripewright/tsw-help-images/main-general.png
  share/tandrel-stripewright/tsw-help-images/animated-userbar.gif
  share/doc/tandrel-stripewright/copyright share/doc/tandrel-stripewright/changelog.gz
  share/doc/tandrel-stripewright/examples/night-owl.tsw share/tandrel-stripewright/examples/guild-crest.png
  lib/tandrel-stripewright/examples/guild-crest.png lib/tandrel-stripewright/examples/arcade-star.gif
  share/applications/com.tandrel.Stripewright.desktop
  share/mime/packages/com.tandrel.Stripewright.xml
  share/metainfo/com.tandrel.Stripewright.metainfo.xml
  share/thumbnailers/tandrel-stripewright.thumbnailer
  share/icons/hicolor/scalable/apps/com.tandrel.Stripewright.svg
  share/icons/hicolor/scalable/mimetypes/application-x-tandrel-stripewright-project.svg
  share/man/man1/tsw.1.gz share/man/man1/tsw-render.1.gz
  lib/systemd/system/tsw-serve.service share/doc/tandrel-stripewright/nginx/tsw-serve.conf
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/com.tandrel.Stripewright.png"
             "share/icons/hicolor/${size}x${size}/mimetypes/application-x-tandrel-stripewright-project.png")
done
for path in "${expected[@]}"; do
  [ -e "$prefix/$path" ] || fail "not installed: $path"
done
# The commands are relative links, so the tree can move as a whole.
for program in tsw tsw-render; do
  [ "$(readlink "$prefix/bin/$program")" = "../lib/tandrel-stripewright/$program" ] ||
    fail "bin/$program is not a relative link into the program folder"
done
# The data that is the same on every machine lives under share/; the program
# folder reaches it through relative links, where the programs look.
for entry in Glows Scanlines Highlights tsw-help.html tsw-help-images examples; do
  [ "$(readlink "$program_dir/$entry")" = "../../share/tandrel-stripewright/$entry" ] ||
    fail "lib/tandrel-stripewright/$entry is not a relative link to share/tandrel-stripewright/$entry"
done
[ "$(ls "$program_dir/Scanlines/" | grep -c '\.ini$')" -ge 1 ] || fail "no scanline definitions installed"

# The installed renderer, started through its link from another folder,
# finds the catalogs beside the real program and draws what the build draws.
cd "$scratch"
"$prefix/bin/tsw-render" "$examples/night-owl.tsw" installed.png
"$build/bin/tsw-render" "$examples/night-owl.tsw" built.png
cmp -s installed.png built.png || fail "the installed tsw-render draws another picture"
# A copy of the program folder, with the linked data copied in, works on its
# own, as for portable use.
cp -rL "$program_dir" "$scratch/portable"
"$scratch/portable/tsw-render" "$examples/night-owl.tsw" portable.png
cmp -s portable.png built.png || fail "a copied program folder draws another picture"
"$prefix/bin/tsw" --version | grep -qx "Tandrel Stripewright 2.1" || fail "tsw --version"

desktop-file-validate "$prefix/share/applications/com.tandrel.Stripewright.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/com.tandrel.Stripewright.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$prefix/share/metainfo/com.tandrel.Stripewright.metainfo.xml"
xmllint_ok=1
command -v xmllint >/dev/null && { xmllint --noout "$prefix/share/mime/packages/com.tandrel.Stripewright.xml" || xmllint_ok=0; }
[ "$xmllint_ok" = 1 ] || fail "the MIME package is not well-formed XML"
# The MIME package gives *.tsw our type once it is in a MIME database.
mkdir -p "$scratch/mime/packages"
cp "$prefix/share/mime/packages/com.tandrel.Stripewright.xml" "$scratch/mime/packages/"
update-mime-database "$scratch/mime" >/dev/null
grep -q "application/x-tandrel-stripewright-project:\*\.tsw" "$scratch/mime/globs" || fail "*.tsw has no type"

# The thumbnailer's command, as a file manager runs it: %s, %i and %o filled in.
exec_line="$(sed -n 's/^Exec=//p' "$prefix/share/thumbnailers/tandrel-stripewright.thumbnailer")"
command_line="${exec_line//%s/128}"
command_line="${command_line//%i/$examples/sunset.tsw}"
# File managers give a scratch output name, often without an extension.
command_line="${command_line//%o/$scratch/thumbnail-tmp}"
read -r -a words <<<"$command_line"
# A thumbnail service makes the scratch file, keeps it open and reads the
# thumbnail through that handle.
: >"$scratch/thumbnail-tmp"
exec 3<"$scratch/thumbnail-tmp"
PATH="$prefix/bin:$PATH" "${words[@]}"
file - <&3 | grep -q "PNG image data, 128 x 7," || fail "thumbnail: $(file "$scratch/thumbnail-tmp")"
exec 3<&-

# The Debian package, made as a release makes it.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup-deps.sh installs it)"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null
deb="$(ls "$scratch"/package/tandrel-stripewright_*.deb)"

# Debian's own checker finds no error in it.
lintian --fail-on error "$deb" >&2 || fail "lintian reports errors in the package"

# It holds the installed layout: the same files and links.
unpacked="$scratch/unpacked"
dpkg-deb -x "$deb" "$unpacked"
for path in "${expected[@]}"; do
  [ -e "$unpacked/usr/$path" ] || fail "not in the package: $path"
done
for entry in Glows Scanlines Highlights tsw-help.html tsw-help-images examples; do
  [ "$(readlink "$unpacked/usr/lib/tandrel-stripewright/$entry")" = "../../share/tandrel-stripewright/$entry" ] ||
    fail "in the package, lib/tandrel-stripewright/$entry is not a relative link into share/"
done
version="$(dpkg-deb -f "$deb" Version)"
zcat "$unpacked/usr/share/doc/tandrel-stripewright/changelog.gz" | head -n 1 |
  grep -q "^tandrel-stripewright ($version) " || fail "the change log's latest entry is not version $version"

# The programs carry no debug information; it lies in a build-id file each.
for program in tsw tsw-render tsw-crash-report; do
  file="$unpacked/usr/lib/tandrel-stripewright/$program"
  readelf -S "$file" | grep -q '\.debug_' && fail "$program still carries its debug information"
  id="$(readelf -n "$file" | sed -n 's/^ *Build ID: \([0-9a-f]*\)$/\1/p')"
  [ -n "$id" ] || fail "$program has no build id"
  [ -f "$unpacked/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug" ] || fail "no debug file for $program ($id)"
done

# The thumbnailer reads files from anywhere: it uses the system's image and
# font libraries, which get the distribution's security fixes.
needed="$(readelf -d "$unpacked/usr/lib/tandrel-stripewright/tsw-render" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')"
for library in libpng16.so.16 libjpeg.so.62 libopenjp2.so.7 libfreetype.so.6 libfontconfig.so.1; do
  grep -qx "$library" <<<"$needed" || fail "the packaged tsw-render does not use the system's $library: $needed"
done

# It depends on the shared libraries the programs use, and on what they load
# at start without linking it, so that they start where recommended packages
# are left out: the X11 platform plugin comes with libqt6gui6, the Wayland
# one with qt6-wayland, the SVG icon engine with libqt6svg6.
depends="$(dpkg-deb -f "$deb" Depends)"
for package in libc6 libqt6widgets6 libqt6gui6 libqt6svg6 qt6-wayland libpng16-16 libzopfli1 libjpeg62-turbo libgif7 \
    libopenjp2-7 libfreetype6 libfontconfig1 libdw1; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "the package does not depend on $package: $depends"
done

# The renderer unpacked from the package draws the shipped example as the
# build does.
"$unpacked/usr/bin/tsw-render" "$unpacked/usr/share/doc/tandrel-stripewright/examples/night-owl.tsw" \
  "$scratch/packaged.png"
cmp -s "$scratch/packaged.png" "$scratch/built.png" || fail "the packaged tsw-render draws another picture"

# The editor unpacked from the package fails on a private X server. Its crash
# report waits with the crash window open; run again with --print on the
# same failure, it prints the log that window shows, which must name the
# statement of ours that was running: read from the package's build-id
# files, found from the program folder.
Xvfb -displayfd 4 -nolisten tcp -screen 0 1024x768x24 4>"$scratch/display" >/dev/null 2>&1 &
started+=($!)
disown
for _ in $(seq 600); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || fail "Xvfb did not start"
mkdir -p "$scratch/home"
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$(head -n 1 "$scratch/display")" HOME="$scratch/home" \
  XDG_CONFIG_HOME="$scratch/home/config" XDG_DATA_HOME="$scratch/home/data" XDG_CACHE_HOME="$scratch/home/cache" \
  "$unpacked/usr/bin/tsw" >"$scratch/editor.log" 2>&1 &
editor=$!
started+=("$editor")
disown
# SIGSEGV (11) is caught once the fatal error handler is in place. Until
# the editor runs, the process is this shell's child, which catches SIGSEGV
# too because of the EXIT trap: only the editor's own handler counts.
catches_faults() {
  local mask
  [ "/proc/$editor/exe" -ef "$unpacked/usr/bin/tsw" ] || return 1
  mask="$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$editor/status" 2>/dev/null)"
  [ -n "$mask" ] && (((16#$mask >> 10) & 1))
}
for _ in $(seq 600); do catches_faults && break; sleep 0.1; done
if ! catches_faults; then
  state="$(sed -n 's/^\(State\|SigCgt\):[[:space:]]*//p' "/proc/$editor/status" 2>/dev/null | tr '\n' ' ')"
  fail "the packaged editor did not start (${state:-gone}$(readlink "/proc/$editor/exe")): $(tail -n 20 "$scratch/editor.log")"
fi
kill -SEGV "$editor"
report=""
for _ in $(seq 600); do
  for cmdline in /proc/[0-9]*/cmdline; do
    folder="${cmdline%/cmdline}"
    [ "$(awk '{print $4}' "$folder/stat" 2>/dev/null)" = "$editor" ] || continue
    [[ "$(tr '\0' '\n' <"$cmdline" 2>/dev/null | head -n 1)" == */tsw-crash-report ]] &&
      report="${folder#/proc/}"
  done
  [ -n "$report" ] && break
  sleep 0.1
done
[ -n "$report" ] || fail "the packaged editor did not start its crash report"
started+=("$report")
mapfile -d '' -t request <"/proc/$report/cmdline"
log="$("${request[0]}" --print "${request[@]:1}" | tr -d '\r')"
module="$(sed -n 's/^Module name: //p' <<<"$log")"
line="$(sed -n 's/^Error line: //p' <<<"$log")"
[[ "$module" == "$source_dir/src/"* && -f "$module" ]] || fail "the crash log names no file of ours: $log"
[[ "$line" =~ ^[1-9][0-9]*$ ]] && [ "$line" -le "$(wc -l <"$module")" ] || fail "the crash log names no line: $log"
kill -KILL "$report" "$editor" 2>/dev/null || true
echo "the packaged editor's crash log names $module, line $line"
echo "installed layout, programs, desktop files, thumbnailer and package: all good"
