# Shared by the end-to-end tests that run the real program under Xvfb.

# e2e_prepare PROGRAM: checks the tools, makes a scratch folder and enters it.
e2e_prepare() {
  program=$(realpath "$1")
  for tool in xvfb-run xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "missing $tool (make test installs it)"; exit 1; }
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}

# e2e_run INNER_SCRIPT: runs the script in a fresh X server, with this file
# and the program as its arguments.
e2e_run() {
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$1" "${BASH_SOURCE[0]}" "$program"
}

# Inside the X server. e2e_start_main: starts the program in the scratch
# folder and waits for its main window: sets main (the window), X, Y,
# WIDTH, HEIGHT and menu (the menu bar's height above the 980 x 661 client
# area). The program is ended when the script ends.
e2e_start_main() {
  "$program" > program.log 2>&1 &
  e2e_pid=$!
  trap 'kill $e2e_pid 2>/dev/null || true' EXIT
  main=$(timeout 20 xdotool search --sync --onlyvisible --name '^Fotrina$' | head -n 1)
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$main")"
  menu=$((HEIGHT - 661))
}

# e2e_click_first_file: a click on the file list's first entry
# (210, 3660 twips from the client area's corner).
e2e_click_first_file() {
  xdotool mousemove --window "$main" $((210 / 15 + 40)) $((menu + 3660 / 15 + 10)) click 1
}
