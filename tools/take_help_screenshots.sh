#!/usr/bin/env bash
# Takes the pictures of the help document: starts the editor of a finished
# build under a private X server with openbox, drives it with xdotool, crops
# each window from the screen and writes the PNGs into help/tsw-help-images/.
# The example userbars (a still one and the animated example) and the effect
# samples come from tsw-render.
#
# Usage: tools/take_help_screenshots.sh BUILD_DIR
#
# Builds nothing. Needs Xvfb, openbox, xdotool, xwininfo, xprop and
# ImageMagick (import, convert, compare), and unshare. The editor runs with
# a scratch HOME and XDG folders, so no real settings, recent list or file
# association is touched. The build must have copied the examples beside
# the programs.
# Look at every picture before committing it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/help/tsw-help-images"

if [[ $# -ne 1 ]]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
bin="$(cd "$1" && pwd)/bin"
for program in tsw tsw-render; do
  [[ -x "$bin/$program" ]] || { echo "$bin/$program is missing: build first" >&2; exit 1; }
done
missing=()
for tool in Xvfb openbox xdotool xwininfo xprop import convert compare; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]})); then
  echo "missing tools: ${missing[*]} (Debian: xvfb openbox xdotool x11-utils imagemagick)" >&2
  exit 1
fi

# The pictures show paths (the image layer dialog shows its picture's full
# path), and they should show a user's folder rather than a scratch one. So
# the script runs again in a private mount namespace whose /home is an empty
# scratch file system, and the editor's files live in /home/sam; the real
# /home is hidden there, never touched, and the scratch one goes with the
# namespace.
if [[ -z "${TSW_SCREENSHOT_NAMESPACE:-}" ]]; then
  for folder in "$root" "$bin"; do
    case "$folder/" in /home/*)
      echo "$folder lies under /home, which the script hides: use a checkout and build elsewhere" >&2
      exit 1 ;;
    esac
  done
  command -v unshare >/dev/null || { echo "missing tool: unshare (Debian: util-linux)" >&2; exit 1; }
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(--map-root-user)
  exec unshare --mount --propagation private "${as_root[@]}" \
    env TSW_SCREENSHOT_NAMESPACE=1 "$0" "$(dirname "$bin")"
fi
mount -t tmpfs -o mode=755 tsw-help-screens /home
work=/home/sam
mkdir -p "$work/Userbars" "$work/Pictures" "$work/.config" "$work/.local/share" "$work/.cache" "$work/.runtime" "$out"
chmod 700 "$work/.runtime"

xvfb_pid="" wm_pid="" editor_pid=""
cleanup() {
  for pid in "$editor_pid" "$wm_pid" "$xvfb_pid"; do
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  done
}
trap cleanup EXIT

# ---------------------------------------------------------------- the example

project="$work/Userbars/first-bar.tsw"
picture="$work/Pictures/star.bmp"
# A star on magenta without smoothing: the layer keys the magenta out, and
# no edge pixel is left half magenta.
convert -size 13x13 xc:magenta +antialias -fill '#ffd23c' -stroke '#6a3c00' -strokewidth 1 \
  -draw "polygon 6,0 8,4 12,5 9,8 10,12 6,10 2,12 3,8 0,5 4,4" -type TrueColor "BMP3:$picture"

# Colours are stored as red + 256 * green + 65536 * blue.
effects() {  # glow scanline highlight: "on index colour transparency" each
  local names=(Glow Scanline Highlight) i=0 slot
  for slot in "$@"; do
    read -r on index colour transparency <<<"$slot"
    printf 'Add%sEffect = %s\r\n%sEffect = %s\r\n%sColor = %s\r\n' \
      "${names[i]}" "$on" "${names[i]}" "$index" "${names[i]}" "$colour"
    printf '%sFlippedVert = 0\r\n%sFlippedHoriz = 0\r\n%sTransparency = %s\r\n' \
      "${names[i]}" "${names[i]}" "${names[i]}" "$transparency"
    i=$((i + 1))
  done
}
background() {  # type r1 g1 b1 r2 g2 b2
  printf '[Background]\r\nGradientType = %s\r\n' "$1"
  printf 'FirstColorR = %s\r\nFirstColorG = %s\r\nFirstColorB = %s\r\n' "$2" "$3" "$4"
  printf 'SecondColorR = %s\r\nSecondColorG = %s\r\nSecondColorB = %s\r\n' "$5" "$6" "$7"
}
header() {
  printf '; Please do not modify this file by hand\r\n[Header]\r\nFileID = Tandrel Stripewright\r\n'
  printf 'FileVersion = 2\r\n[General]\r\n'
}
text_layer() {  # id name transparency x y text colour internal font size style
  printf '[%s]\r\nType = 0\r\nName = %s\r\nTransparency = %s\r\nScale = 100\r\nPosX = %s\r\nPosY = %s\r\n' \
    "$1" "$2" "$3" "$4" "$5"
  printf 'TextContent = %s\r\nTextColor = %s\r\nUseInternalFont = %s\r\nUseCustomFont = %s\r\n' \
    "$6" "$7" "$8" "$((1 - $8))"
  printf 'CustomFontName = %s\r\nCustomFontSize = %s\r\nCustomFontStyle = %s\r\n' "$9" "${10}" "${11}"
}

{
  header
  effects "1 0 16772300 110" "1 3 0 205" "1 0 16777215 120"
  printf 'AddBorders = 1\r\nBordersColor = 3280400\r\n'
  background 0 40 30 120 0 170 190
  printf '[Layers]\r\nLayer0 = 3001\r\nLayer1 = 3002\r\nLayer2 = 3003\r\nLayer3 = 3004\r\n'
  printf '[3001]\r\nType = 1\r\nName = Star\r\nTransparency = 0\r\nScale = 100\r\nPosX = 5\r\nPosY = 3\r\n'
  printf 'ImagePath = %s\r\nUseTransparency = 1\r\nTransparencyColor = 16711935\r\nFlipX = 0\r\nFlipY = 0\r\n' \
    "$picture"
  text_layer 3002 Nickname 0 22 3 "PIXEL PILOT" 3933200 1 "DejaVu Sans" 8 0
  # The same words one pixel lower right, dark and half see-through: a shadow.
  text_layer 3003 "Motto shadow" 130 197 3 "flying since 2009" 0 0 "DejaVu Sans" 8 768
  text_layer 3004 Motto 0 196 2 "flying since 2009" 16777215 0 "DejaVu Sans" 8 768
} >"$project"

"$bin/tsw-render" "$project" "$out/example-userbar.png"

# The animated example as Save animated userbar writes it. Its picture is
# named relative to the program folder, where the build copies the examples.
animated="$root/examples/arcade.tsw"
if ! cmp -s "$root/examples/arcade-star.gif" "$bin/examples/arcade-star.gif"; then
  echo "$bin/examples is not up to date: build first" >&2
  exit 1
fi
"$bin/tsw-render" "$animated" "$out/animated-userbar.gif"

# One sample per catalog entry, alone on a plain bar, in the order the lists
# show them: effect-glow-1.png is the first entry of the glow list.
sample_bar() {  # kind position glow scanline highlight
  local file="$work/sample.tsw"
  { header; effects "$3" "$4" "$5"; printf 'AddBorders = 0\r\nBordersColor = 0\r\n'
    background 0 60 80 120 110 150 200; } >"$file"
  "$bin/tsw-render" "$file" "$out/effect-$1-$2.png"
}
entries() { find "$bin/$1" -maxdepth 1 -iname '*.ini' -type f | wc -l; }
for ((i = 0; i < $(entries Glows); i++)); do
  sample_bar glow $((i + 1)) "1 $i 16777215 0" "0 0 0 0" "0 0 0 0"
done
for ((i = 0; i < $(entries Scanlines); i++)); do
  sample_bar scanlines $((i + 1)) "0 0 0 0" "1 $i 0 90" "0 0 0 0"
done
for ((i = 0; i < $(entries Highlights); i++)); do
  sample_bar highlight $((i + 1)) "0 0 0 0" "0 0 0 0" "1 $i 16777215 40"
done

# ---------------------------------------------------------- a private screen

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY

export HOME="$work" XDG_CONFIG_HOME="$work/.config" XDG_DATA_HOME="$work/.local/share" XDG_CACHE_HOME="$work/.cache"
export XDG_RUNTIME_DIR="$work/.runtime" QT_QPA_PLATFORM=xcb NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# ------------------------------------------------------------------ helpers

# The id of the visible window whose whole title matches the pattern.
wait_window() {  # pattern [tenths of a second]
  local id
  for _ in $(seq "${2:-100}"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -n1 || true)
    [[ -n "$id" ]] && { sleep 0.5; echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
wait_gone() {  # pattern
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  echo "window '$1' stayed open" >&2
  return 1
}
origin() {  # id -> "x y" of the window's client area on the screen
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'
}
# Clicks at a point of the window's client area.
click() {  # id x y
  local x y
  read -r x y < <(origin "$1")
  xdotool mousemove $((x + $2)) $((y + $3)) click 1
  sleep 0.7
}
# Saves the window with its frame, or only its top left part of the given size
# (a menu lies inside the window).
shot() {  # id name [width height]
  local x y w h left right top bottom
  read -r x y < <(origin "$1")
  w=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
  h=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  if [[ -z "${keep_mouse:-}" ]]; then
    xdotool mousemove 0 0  # no hover highlight in the picture
    sleep 0.4
  fi
  import -window root "$work/screen.png"
  w=$((w + left + right)) h=$((h + top + bottom))
  if [[ $# -eq 4 ]]; then w=$(($3 < w ? $3 : w)) h=$(($4 < h ? $4 : h)); fi
  convert "$work/screen.png" -crop "${w}x${h}+$((x - left))+$((y - top))" \
    +repage -strip "PNG24:$out/$2.png"
  echo "wrote help/tsw-help-images/$2.png"
}

# Starts the editor with a project and waits for its main window, in $main.
start_editor() {  # project
  (cd "$HOME" && exec "$bin/tsw" "$1") >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  # A first start finds no settings file and says so.
  if [[ ! -e "$XDG_CONFIG_HOME/Tandrel/Tandrel Stripewright/Config.ini" ]] &&
     first=$(wait_window '^Information$' 100); then
    xdotool windowactivate --sync "$first" key Return
    wait_gone '^Information$'
  fi
  main=$(wait_window "^$(basename "$1") - Tandrel Stripewright v")
  xdotool windowactivate --sync "$main"
  sleep 0.5
}
# Leaves as a user does: Exit asks first.
quit_editor() {
  xdotool windowactivate --sync "$main" key alt+F4
  if confirm=$(wait_window '^Please confirm$' 50); then
    xdotool windowactivate --sync "$confirm" key Return
  fi
  for _ in $(seq 50); do kill -0 "$editor_pid" 2>/dev/null || break; sleep 0.1; done
  if ! kill -0 "$editor_pid" 2>/dev/null; then
    wait "$editor_pid" || true
    editor_pid=""
  fi
}

# -------------------------------------------------------------- the editor

start_editor "$project"

# Places inside the main window's client area; its layout is fixed.
tab_y=35 page_x=14 page_y=56
click "$main" 45 "$tab_y" && shot "$main" main-general
click "$main" 143 "$tab_y" && shot "$main" main-background
click "$main" 225 "$tab_y"
row() { echo $((page_y + 31 + 18 * $1)); }  # the layer list's rows, from 0
click "$main" 95 "$(row 0)" && shot "$main" main-layers

# The magnifier, with the mouse on a pixel of the star: the line under the
# enlarged bar reads its place and colour.
xdotool windowactivate --sync "$main" key F2
magnifier=$(wait_window '^Magnifier$')
read -r mx my < <(origin "$magnifier")
xdotool mousemove $((mx + 4 + 4 * 11 + 2)) $((my + 4 + 4 * 4 + 2))
sleep 0.5
keep_mouse=1 shot "$magnifier" magnifier
xdotool windowactivate --sync "$main" key F2
wait_gone '^Magnifier$'

# The menus; Down and Up pick the first and the last item of an open menu.
click "$main" 18 7 && shot "$main" menu-file 318 256
xdotool key Escape
click "$main" 104 7 && shot "$main" menu-help 300 115
xdotool key Escape
sleep 0.3

edit_button_x=$((page_x + 118 + 50)) edit_button_y=$((page_y + 303 + 12))
click "$main" 95 "$(row 3)"
click "$main" "$edit_button_x" "$edit_button_y"
dialog=$(wait_window '^Add text layer$') && shot "$dialog" text-layer-dialog
xdotool key Escape
wait_gone '^Add text layer$'

click "$main" 95 "$(row 0)"
click "$main" "$edit_button_x" "$edit_button_y"
dialog=$(wait_window '^Add image layer$') && shot "$dialog" image-layer-dialog
xdotool key Escape
wait_gone '^Add image layer$'

click "$main" 60 7
xdotool key Down Return
dialog=$(wait_window '^TSW Preferences$') && shot "$dialog" preferences
xdotool key Escape
wait_gone '^TSW Preferences$'

click "$main" 104 7
xdotool key Up Return
if dialog=$(wait_window '^About TSW$' 30); then
  shot "$dialog" about
  xdotool key Escape
  wait_gone '^About TSW$' || xdotool windowclose "$dialog"
else
  echo "Help -> About opened no window; about.png left as it was"
fi

# The Text style window for the motto, in a custom font: Settings -> Text
# style…, then a 1 px outline and the shadow on, from the keyboard (the
# outline's width has the focus first). Nothing is saved.
click "$main" 95 "$(row 3)"
click "$main" 60 7
xdotool key Down Down Return
style_window=$(wait_window '^Text style$')
xdotool windowactivate --sync "$style_window" key Down Tab Tab space
sleep 0.5
shot "$style_window" text-style-window
xdotool windowclose "$style_window"
wait_gone '^Text style$'

quit_editor

# The Animation page, with the animated example open from the user's folder
# and its top layer, the blinking one, chosen. The preview plays, so the
# picture is taken again until its preview shows frame 5: the shine past the
# title, the blinking text there. The preview lies at (8, 411) in it.
cp "$animated" "$work/Userbars/"
start_editor "$work/Userbars/$(basename "$animated")"
click "$main" 305 "$tab_y"
"$bin/tsw-render" --preview --frame 5 "$animated" "$work/frame-5.png"
xdotool mousemove 0 0
for ((try = 1; ; try++)); do
  keep_mouse=1 shot "$main" main-animation >/dev/null
  convert "$out/main-animation.png" -crop 400x35+8+411 +repage "$work/shown.png"
  [[ "$(compare -metric AE "$work/shown.png" "$work/frame-5.png" null: 2>&1)" == 0 ]] && break
  if ((try == 100)); then
    echo "the preview never showed frame 5: main-animation.png shows another frame" >&2
    break
  fi
done
echo "wrote help/tsw-help-images/main-animation.png"

# The Export window beside it, once every size of the example is known.
xdotool windowactivate --sync "$main" key F3
export_window=$(wait_window '^Export$')
sleep 3
shot "$export_window" export-window
xdotool windowactivate --sync "$main" key F3
wait_gone '^Export$'
quit_editor
du -sh "$root/help"
