#!/usr/bin/env bash
# End-to-end: the real program in a real X server (Xvfb). Clicks a file name
# with xdotool and checks in a screenshot that the picture fills the middle
# of the display box.
set -euo pipefail
source "$(dirname "$0")/xvfblib.sh"
e2e_prepare "$1"
convert -size 300x200 xc:'#0000ff' BMP3:blue.bmp
convert -size 300x200 xc:'#00ff00' BMP3:green.bmp

cat > inner.sh <<'INNER'
set -euo pipefail
source "$1"
program=$2
e2e_start_main
e2e_click_first_file
sleep 1
import -window root shot.png
# The middle of the display box (2610 + 9570 / 2, 105 + 8655 / 2 twips).
cx=$((X + (2610 + 4785) / 15)); cy=$((Y + menu + (105 + 4327) / 15))
convert shot.png -format "%[pixel:p{$cx,$cy}]\n" info: > centre.txt
# Left of the picture the box is black: the picture is centred.
convert shot.png -format "%[pixel:p{$((X + 2610 / 15 + 10)),$cy}]\n" info: > edge.txt
INNER

e2e_run inner.sh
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
