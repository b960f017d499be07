#!/usr/bin/env bash
# End-to-end: a real slideshow in a real X server (Xvfb). Clicks a file name
# and Start SlideShow with xdotool, then pauses, restarts and stops the show,
# checking each step in a screenshot.
set -euo pipefail
source "$(dirname "$0")/../e2e/xvfblib.sh"
e2e_prepare "$1"
convert -size 300x200 xc:'#0000ff' BMP3:a_blue.bmp
convert -size 300x200 xc:'#ff0000' BMP3:b_red.bmp

cat > inner.sh <<'INNER'
set -euo pipefail
source "$1"
program=$2
e2e_start_main
# The first file, then Start SlideShow (12240 + 120 + 285 + 800, 210 + 5520 + 187 twips).
e2e_click_first_file
sleep 0.5
xdotool mousemove --window "$main" $((13445 / 15)) $((menu + 5917 / 15)) click 1
show=$(timeout 20 xdotool search --sync --onlyvisible --name '^Fotrina - SlideShow$' | head -n 1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$show")"
# The buttons' column: 13710 + 120 + 337 twips across; Pause, Re-Start, Stop down.
bx=$(((13710 + 457) / 15))
pixel() { convert shot.png -format "%[pixel:p{$1,$2}]" info:; }
import -window root shot.png
echo "slide: $(pixel $((X + 75 + 6757 / 15)) $((Y + 4927 / 15)))" >> result.txt
xdotool mousemove --window "$show" $bx $(((7155 + 307) / 15)) click 1
xdotool mousemove --window "$show" 10 10
sleep 0.5
import -window root shot.png
echo "paused: $(pixel $((X + bx - 15)) $((Y + (7155 + 150) / 15)))" >> result.txt
xdotool mousemove --window "$show" $bx $(((7905 + 307) / 15)) click 1
xdotool mousemove --window "$show" 10 10
sleep 0.5
import -window root shot.png
echo "restarted: $(pixel $((X + bx - 15)) $((Y + (7155 + 150) / 15)))" >> result.txt
# F11 over the slide: the whole screen, the slide in its middle; Escape:
# the window again, the show still open.
xdotool mousemove --window "$show" 300 300
xdotool key F11
sleep 1
eval "$(xdotool getwindowgeometry --shell "$show")"
echo "full screen: ${WIDTH}x${HEIGHT}" >> result.txt
import -window root shot.png
echo "screen middle: $(pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))" >> result.txt
xdotool key Escape
sleep 1
eval "$(xdotool getwindowgeometry --shell "$show")"
echo "window again: ${WIDTH}x${HEIGHT}" >> result.txt
xdotool mousemove --window "$show" $bx $(((9030 + 307) / 15)) click 1
sleep 0.5
if xdotool search --onlyvisible --name '^Fotrina - SlideShow$' >/dev/null; then
  echo "stopped: no" >> result.txt
else
  echo "stopped: yes" >> result.txt
fi
xdotool search --onlyvisible --name '^Fotrina$' >/dev/null && echo "main: yes" >> result.txt
INNER

e2e_run inner.sh
cat result.txt
cp shot.png "${SMOKE_SHOT:-/dev/null}" 2>/dev/null || true
fail() { echo "FAIL: $1"; exit 1; }
grep -Eq 'slide: (srgb\(0,0,255\)|blue)' result.txt || fail "the first slide is not shown"
grep -Eq 'paused: (srgb\(224,224,224\)|gray88)' result.txt || fail "Pause is not light grey while paused"
grep -Eq 'restarted: (srgb\(224,224,224\)|gray88)' result.txt && fail "Pause stays grey after Re-Start"
grep -q 'full screen: 1280x1024' result.txt || fail "F11 does not fill the screen"
grep -Eq 'screen middle: (srgb\(0,0,255\)|blue)' result.txt || fail "no slide on the full screen"
grep -q 'window again: 980x680' result.txt || fail "Escape does not bring the window back"
grep -q 'stopped: yes' result.txt || fail "Stop does not close the slideshow"
grep -q 'main: yes' result.txt || fail "the main window is gone"
echo "1 passed, 0 failed"
