# A command line the programs do not take. Each row's options would change the program if Qt acted
# on them; it comes up on this X server as always, with one line saying that arguments are not
# taken.
. "$(dirname "$0")/common.sh"
start_x
mkdir -p "$tmp/plugins"; : >"$tmp/plugins/libevil.so"
sheet_colour="1,254,3"
echo "* { background-color: rgb($sheet_colour); color: rgb($sheet_colour); }" >"$tmp/sheet.qss"
arg_rows=(
  "-platformpluginpath DIR -platform evil|-platformpluginpath $tmp/plugins -platform evil"
  "-platform vnc|-platform vnc"
  "-display :dead|-display :dead"
  "-stylesheet FILE|-stylesheet $tmp/sheet.qss"
  "-stylesheet /dev/zero|-stylesheet /dev/zero"
)
# Pixels of one exact colour in the client window.
colour_pixels() {
  import -window "$wid" -depth 8 txt:- 2>/dev/null | grep -c "($1)"
}
# One program a row, in turn: the command line is read (or not) by the runtime they share.
i=0
for row in "${arg_rows[@]}"; do
  p="${programs[$((i++ % ${#programs[@]}))]}"
  IFS='|' read -r what args <<<"$row"
  # shellcheck disable=SC2086
  if try_launch "$bindir/$p" $args; then
    rss="$(awk '/^VmRSS/ {print $2}' "/proc/$app_pid/status")"
    n="$(colour_pixels "$sheet_colour")"
    check "$p $what: changes nothing (one line; ${rss} kB; $n pixels of the sheet's colour)" \
      eval '[ "$(own_lines "$tmp/app.err")" = "$p: takes no command-line arguments; ignoring them" ] && [ "$rss" -lt 400000 ] && [ "$n" -eq 0 ]'
  else
    check "$p $what: comes up on this X server" false
  fi
  stop_app
done
finish
