#!/usr/bin/env bash
# Installs the build into a scratch DESTDIR and checks the result as a
# package would ship it: the layout, the installed programs working from
# there, the desktop files passing their validators, the thumbnailer's
# command, and the Debian package's file list.
#   install_test.sh BUILD_DIR EXAMPLES_DIR
set -euo pipefail
build="$1"
examples="$2"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/tsw-install-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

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
  share/applications/com.tandrel.Stripewright.desktop
  share/mime/packages/com.tandrel.Stripewright.xml
  share/metainfo/com.tandrel.Stripewright.metainfo.xml
  share/thumbnailers/tandrel-stripewright.thumbnailer
  share/icons/hicolor/scalable/apps/com.tandrel.Stripewright.svg
  share/icons/hicolor/scalable/mimetypes/application-x-tandrel-stripewright-project.svg
  share/man/man1/tsw.1.gz share/man/man1/tsw-render.1.gz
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
[ "$(ls "$program_dir/Scanlines" | grep -c '\.ini$')" -ge 1 ] || fail "no scanline definitions installed"

# The installed renderer, started through its link from another folder,
# finds the catalogs beside the real program and draws what the build draws.
cd "$scratch"
"$prefix/bin/tsw-render" "$examples/night-owl.tsw" installed.png
"$build/bin/tsw-render" "$examples/night-owl.tsw" built.png
cmp -s installed.png built.png || fail "the installed tsw-render draws another picture"
# A copy of the program folder works on its own, as for portable use.
cp -r "$program_dir" "$scratch/portable"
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

# The Debian package holds the same layout and depends on the shared
# libraries the programs use.
if command -v dpkg-shlibdeps >/dev/null && command -v cpack >/dev/null; then
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null
  deb="$(ls "$scratch"/package/tandrel-stripewright_*.deb)"
  listing="$(dpkg-deb -c "$deb")"
  for path in "${expected[@]}"; do
    grep -q " \./usr/$path\( \|/\?$\)" <<<"$listing" || fail "not in the package: $path"
  done
  depends="$(dpkg-deb -f "$deb" Depends)"
  for library in libqt6widgets6 libqt6svg6 libpng16-16 libc6; do
    grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
  done
fi
echo "installed layout, programs, desktop files, thumbnailer and package: all good"
