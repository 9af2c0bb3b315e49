# Closed standard streams: with XDG_RUNTIME_DIR unset Qt writes a line on stderr as it starts, and
# with no Chinese font the runtime writes one: neither may reach a descriptor of the program's own
# (the display connection, the signal pipe) standing where stderr was.
. "$(dirname "$0")/common.sh"
start_x
dejavu_only "$tmp/dejavu.conf"
closings=(
  "stdin|exec <&-"
  "stdout|exec >&-"
  "stderr|exec 2>&-"
  "stdout and stderr|exec >&- 2>&-"
  "stdin, stdout and stderr|exec <&- >&- 2>&-"
)
for p in "${programs[@]}"; do
  for row in "${closings[@]}"; do
    IFS='|' read -r what prep <<<"$row"
    if spawn_with "$prep" -u XDG_RUNTIME_DIR FONTCONFIG_FILE="$tmp/dejavu.conf" "$bindir/$p"; window_shown; then
      runs_and_ends "$p"
      check "$p with $what closed: a window, $got" ran_ok
    else
      check "$p with $what closed: a window" false; program_report
    fi
    stop_app
  done
done
finish
