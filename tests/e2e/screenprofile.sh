#!/usr/bin/env bash
# End-to-end: the screen's colour profile from the X11 root window. A green
# picture is shown on an sRGB screen, then a colour manager sets an Adobe
# RGB-like profile on the root window and the picture is read again (Reload
# Image): it is painted in the screen's numbers, sRGB green's red channel
# rising from 0 to about 144. Then a profile out of all proportion is set
# (twice): it is refused, the picture is shown as on sRGB, and the refusal
# is written to standard error once.
set -euo pipefail
source "$(dirname "$0")/xvfblib.sh"
setter=$(realpath "$2")
e2e_prepare "$1"
convert -size 300x200 xc:'#00ff00' BMP3:green.bmp

cat > inner.sh <<'INNER'
set -euo pipefail
source "$1"
program=$2
setter=$3
e2e_start_main
e2e_click_first_file
sleep 1
cx=$((X + (2610 + 4785) / 15)); cy=$((Y + menu + (105 + 4327) / 15))
import -window root before.png
convert before.png -format "%[fx:int(255*p{$cx,$cy}.r)]\n" info: > before.txt
"$setter"
sleep 1
# Reload Image (Alt+R).
xdotool key --window "$main" alt+r
sleep 1
import -window root after.png
convert after.png -format "%[fx:int(255*p{$cx,$cy}.r)]\n" info: > after.txt
# A profile out of all proportion, set twice: refused (sRGB), told once.
"$setter" --crafted
sleep 0.5
"$setter" --crafted
sleep 1
xdotool key --window "$main" alt+r
sleep 1
import -window root crafted.png
convert crafted.png -format "%[fx:int(255*p{$cx,$cy}.r)]\n" info: > crafted.txt
"$setter" --remove
INNER

xvfb-run -a -s "-screen 0 1280x1024x24" bash inner.sh "$(dirname "$0")/xvfblib.sh" "$program" "$setter"
before=$(cat before.txt)
after=$(cat after.txt)
crafted=$(cat crafted.txt)
told=$(grep -c "too complex" program.log || true)
echo "red channel of the green picture: $before on sRGB, $after on the Adobe RGB-like screen, $crafted with a refused profile ($told line(s) on standard error)"
cp after.png "${SCREENPROFILE_SHOT:-/dev/null}" 2>/dev/null || true
if [ "$before" -gt 5 ]; then echo "FAIL: sRGB green was not shown as it is"; exit 1; fi
if [ "$after" -lt 120 ] || [ "$after" -gt 170 ]; then
  echo "FAIL: the picture was not converted to the screen's profile"; exit 1
fi
if [ "$crafted" -gt 5 ] || [ "$told" -ne 1 ]; then
  echo "FAIL: a refused screen profile was not taken as sRGB and told once"; exit 1
fi
echo "1 passed, 0 failed"
