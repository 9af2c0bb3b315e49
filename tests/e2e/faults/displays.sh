# Faults of the display every program meets: none, an unreachable or stale one, a platform that
# is not there; and a stale WAYLAND_DISPLAY where DISPLAY works.
. "$(dirname "$0")/common.sh"

# Rows: what | environment (env arguments) | status wanted ("running" for one that runs) | first
# line wanted on stderr (a pattern; "" for none). Run before any X server is up, so that none
# can be found by a guess.
display_rows=(
  "without a display|-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM|1|^P: no display"
  "with an unreachable display|-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:97531|1|^P: cannot open display :97531"
  "with a stale WAYLAND_DISPLAY and no DISPLAY|-u DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR=$rt WAYLAND_DISPLAY=wayland-stale|1|^P: cannot connect to the Wayland display wayland-stale"
  "with QT_QPA_PLATFORM=wayland and nothing there|-u DISPLAY QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=$rt WAYLAND_DISPLAY=wayland-stale|1|^P: cannot connect to the Wayland display"
  "with a platform that does not exist|-u DISPLAY QT_QPA_PLATFORM=nosuch|1|^P: cannot start the window system platform \"nosuch\""
  "under the offscreen platform|-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen|running|"
)
tmp="$(mktemp -d)"
failed_before=0
for p in "${programs[@]}"; do
  for row in "${display_rows[@]}"; do
    IFS='|' read -r what envs want line <<<"$row"
    line="${line//P/$p}"
    # shellcheck disable=SC2086
    spawn $envs "$bindir/$p"
    # One that is to end gets long enough to, however slow its start; one that is to run is seen
    # running for two seconds from when its signal handlers are in place.
    if [ "$want" = running ]; then
      wait_for 300 eval 'catches "$app_pid" TERM || ! running'
      wait_exit 20
    else
      wait_exit
    fi
    if [ "$status" = running ]; then
      stop_app 100
      check "$p $what: runs, and ends on SIGTERM ($status)" \
        eval '[ "$want" = running ] && [ "$status" = 143 ] && [ -z "$(own_lines "$tmp/app.err")" ]'
    else
      check "$p $what: status $status, one line" \
        eval '[ "$status" = "$want" ] && [ "$(own_lines "$tmp/app.err" | wc -l)" -eq 1 ] && own_lines "$tmp/app.err" | grep -q "$line"'
    fi
    [ "$failed_before" = "$failed" ] || program_report
    failed_before=$failed
  done
done
rm -rf "$tmp"

start_x

# A stale WAYLAND_DISPLAY where DISPLAY works: the program comes up on X, quietly.
for p in "${programs[@]}"; do
  if try_launch XDG_RUNTIME_DIR="$rt" WAYLAND_DISPLAY=wayland-stale "$bindir/$p"; then
    check "$p with a stale WAYLAND_DISPLAY falls back to X11, quietly" eval '[ -z "$(own_lines "$tmp/app.err")" ]'
  else
    check "$p with a stale WAYLAND_DISPLAY falls back to X11" false
  fi
  stop_app
done
finish
