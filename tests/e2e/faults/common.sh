# What the fault scripts share: the installed programs (the folder is the first argument), a
# runtime folder with no bus and a dead Wayland socket, and the reading of what they write.
. "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
bindir="$1"
programs=()
for p in mouthclock panelclock burstpane timer tickboard; do [ -x "$bindir/$p" ] && programs+=("$p"); done

# A runtime folder (XDG_RUNTIME_DIR) with no bus, and a socket left behind by a compositor that
# has gone: the file is there, nothing answers.
rt="$(mktemp -d)"
chmod 700 "$rt"
python3 -c "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" "$rt/wayland-stale"
trap 'cleanup; rm -rf "$rt"' EXIT

# Lines on stderr that are not the toolkit's notes about the environment. (The sanitizers' list
# of suppressions used is turned off where the tests set their options.)
own_lines() { grep -v '^QStandardPaths' "$1"; }

# dejavu_only FILE: a font configuration with DejaVu's faces only (no face for Han characters),
# its cache in the session's folder.
dejavu_only() {
  cat >"$1" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>$tmp/fontcache-$(basename "$1" .conf)</cachedir></fontconfig>
CONF
}

# runs_and_ends PROGRAM: the program runs: a first beep from those that beep, the window still
# there for the others; then SIGTERM ends it. Sets got to what was seen; ran_ok: what it should be.
beeping=" mouthclock timer tickboard "
runs_and_ends() {
  got=""
  if [[ "$beeping" == *" $1 "* ]]; then
    got="$("$BELLCOUNT" 3 1 | tail -n 1) beep"
  elif running && xwininfo -id "$wid" >/dev/null 2>&1; then
    got="running"
  fi
  kill -TERM "$app_pid" 2>/dev/null; wait_exit 50
  got="${got:-gone}, SIGTERM: $status"
}
ran_ok() { [[ "$got" =~ ^(1\ beep|running),\ SIGTERM:\ 143$ ]]; }
