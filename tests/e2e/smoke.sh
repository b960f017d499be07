#!/usr/bin/env bash
# End-to-end: the real program in a real X server (Xvfb). Clicks a file name
# with xdotool and checks in a screenshot that the picture fills the middle
# of the display box.
set -euo pipefail
program=$(realpath "$1")
for tool in xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool (make test installs it)"; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert -size 300x200 xc:'#0000ff' BMP3:blue.bmp
convert -size 300x200 xc:'#00ff00' BMP3:green.bmp

cat > inner.sh <<'INNER'
set -euo pipefail
program=$1
"$program" > program.log 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Fotrina$' | head -n 1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
# The client area is 980 x 661 pixels; above it lies the menu bar.
menu=$((HEIGHT - 661))
# The file list sits at 210, 3660 twips: its first entry about 8 pixels in.
xdotool mousemove --window "$win" $((210 / 15 + 40)) $((menu + 3660 / 15 + 10)) click 1
sleep 1
import -window root shot.png
# The middle of the display box (2610 + 9570 / 2, 105 + 8655 / 2 twips).
cx=$((X + (2610 + 4785) / 15)); cy=$((Y + menu + (105 + 4327) / 15))
convert shot.png -format "%[pixel:p{$cx,$cy}]\n" info: > centre.txt
# Left of the picture the box is black: the picture is centred.
convert shot.png -format "%[pixel:p{$((X + 2610 / 15 + 10)),$cy}]\n" info: > edge.txt
INNER

xvfb-run -a -s "-screen 0 1280x1024x24" bash inner.sh "$program"
centre=$(cat centre.txt)
edge=$(cat edge.txt)
echo "centre: $centre  edge: $edge"
cp shot.png "${SMOKE_SHOT:-/dev/null}" 2>/dev/null || true
case "$centre" in
  *"0,0,255"*|blue) ;;
  *) echo "FAIL: the picture is not in the middle of the box"; exit 1 ;;
esac
case "$edge" in
  *"0,0,0"*|black) ;;
  *) echo "FAIL: the box is not black beside the picture"; exit 1 ;;
esac
echo "1 passed, 0 failed"
