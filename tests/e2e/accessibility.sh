#!/usr/bin/env bash
# End-to-end: what a screen reader reads of the real program, over AT-SPI in
# a real X server (Xvfb) with its own session bus. Chooses a file that is not
# a picture, then a picture, starts a slideshow and pauses it, and reads the
# accessibility tree each time.
set -euo pipefail
source "$(dirname "$0")/xvfblib.sh"
tree_script=$(realpath "$(dirname "$0")/atspi_tree.py")
for tool in dbus-run-session /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool (make test installs it)"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' || { echo "missing pyatspi (make test installs it)"; exit 1; }
launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && { launcher=$candidate; break; }
done
[ -n "$launcher" ] || { echo "missing at-spi-bus-launcher (make test installs it)"; exit 1; }
e2e_prepare "$1"
convert -size 300x200 xc:'#0000ff' BMP3:a.bmp
convert -size 300x200 xc:'#00ff00' BMP3:b.bmp
echo "not a picture" > "zz a file whose long name does not fit the status panel.jpg"

cat > inner.sh <<'INNER'
set -euo pipefail
source "$1"
program=$2
"$3" --launch-immediately >/dev/null 2>&1 &
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_start_main
# The text file, by the keyboard from the first file; then the picture.
e2e_click_first_file
sleep 0.5
xdotool key End
sleep 1
/usr/bin/python3 "$4" fotrina > failed.txt
xdotool key Home
sleep 0.5
# Start SlideShow (13445, 5917 twips), then Pause (14167, 7462 twips in the show).
xdotool mousemove --window "$main" $((13445 / 15)) $((menu + 5917 / 15)) click 1
show=$(timeout 20 xdotool search --sync --onlyvisible --name '^Fotrina - SlideShow$' | head -n 1)
sleep 1.5
xdotool mousemove --window "$show" $((14167 / 15)) $((7462 / 15)) click 1
sleep 0.5
/usr/bin/python3 "$4" fotrina > paused.txt
import -window root shot.png
INNER

xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- \
  bash inner.sh "$(realpath "$(dirname "$0")/xvfblib.sh")" "$program" "$launcher" "$tree_script" 2> bus.log || { cat bus.log; exit 1; }
cp shot.png "${A11Y_SHOT:-/dev/null}" 2>/dev/null || true

failures=0
expect() { # expect FILE PATTERN WHAT
  if grep -qE -- "$2" "$1"; then echo "ok: $3"; else echo "FAIL: $3"; failures=$((failures + 1)); fi
}
# Main window: the status panels are there, the failure is short on screen
# and whole in the description.
expect failed.txt '^ *status bar\|' "the main window's status bar"
expect failed.txt '^ *label\|Total: 3 Images found\|' "panel 1 reads the count"
expect failed.txt '^ *label\|Cannot show zz a file whose long name does not fit the status panel.jpg: not a picture\|.*It is not a picture' \
  "panel 2 names the file and gives the reason"
# Slideshow, paused: the button is named by what it reads now, the count of
# slides left is readable, and so are the five panels.
expect paused.txt '^ *push button\|Run\|' "the Pause button announces Run"
if grep -qE '^ *push button\|Pause\|' paused.txt; then echo "FAIL: a button still announces Pause"; failures=$((failures + 1)); fi
expect paused.txt '^ *label\|[0-9]+\|Slides left in show' "the slides left are read as a number"
expect paused.txt '^ *label\|SlideShow Paused\|' "panel 5 reads Paused"
expect paused.txt '^ *label\|Total images in show: [0-9]+\|' "panel 3 reads the total"
expect paused.txt '^ *label\|Delay = 10 sec\.\|' "panel 4 reads the delay"
expect paused.txt '^ *label\|(a|b)\.bmp\|' "panel 2 reads the file name"
if [ "$failures" -ne 0 ]; then
  echo "--- main window"; cat failed.txt; echo "--- paused show"; cat paused.txt
  exit 1
fi
echo "8 passed, 0 failed"
