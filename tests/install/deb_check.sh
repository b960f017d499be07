#!/bin/bash
# deb_check.sh DEB [SHOT]: installs the Debian package on this machine (as
# root or with sudo), starts the program the way its menu entry does with a
# picture as argument from the home folder under Xvfb, opens Help, saves a
# screenshot to SHOT, then purges the package and checks that none of its
# files is left. Not part of make test: it changes the system.
set -euo pipefail
deb=$(realpath "$1")
shot=$(realpath -m "${2:-deb_check.png}")
sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
for tool in xvfb-run xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool (make deps installs it)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 400x300 gradient:red-blue "$work/picture.jpg"

$sudo apt-get install -y -qq "$deb" >/dev/null
files=$(dpkg -L fotrina)
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/fotrina.desktop)

cat > "$work/inside.sh" <<'INNER'
set -eu
cd ~
${EXEC_LINE/\%f/$PICTURE} > "$WORK/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Fotrina$' | head -n 1)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove $((X + 15)) $((Y + 8)) click 1     # Help
sleep 0.7
xdotool mousemove $((X + 40)) $((Y + 30)) click 1    # Contents-HowTo
timeout 10 xdotool search --sync --onlyvisible --name '^Fotrina - Contents$' >/dev/null
sleep 0.5
import -window root "$SHOT"
INNER
status=0
EXEC_LINE=$exec_line PICTURE="$work/picture.jpg" WORK=$work SHOT=$shot \
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inside.sh" || status=$?
[ "$status" = 0 ] && echo "started from the menu entry's Exec line; Help opened; screenshot: $shot"

$sudo apt-get purge -y -qq fotrina >/dev/null
left=$(while read -r f; do [ "$f" = /. ] || [ ! -e "$f" ] || [ -d "$f" ] || echo "$f"; done <<< "$files")
dirs=$(while read -r f; do [ -d "$f" ] && [ -z "$(ls -A "$f")" ] && echo "$f"; done <<< "$files" || true)
[ -z "$left$dirs" ] || { echo "left behind: $left $dirs"; status=1; }
[ -z "$(dpkg -l fotrina 2>/dev/null | grep '^[ri]')" ] || { echo "still registered"; status=1; }
[ "$status" = 0 ] && echo "purged: nothing left behind"
exit "$status"
