# mouthclock end to end: the installed binary in a real X server under a window manager.
. "$(dirname "$0")/lib.sh"
bin="$1"
start_x

launch_at "2029-08-05 09:00:00" "$bin"
check "client area is 297 x 348" [ "$(client_size)" = "297x348" ]
check "no frame or title bar" [ "$(frame_extents)" = "0, 0, 0, 0" ]
# Off the taskbar and the pager (openbox keeps no switcher state of KDE's: kwin.sh reads that).
check "skip-taskbar and skip-pager states ($(wm_state))" eval 'wm_state | grep -q _NET_WM_STATE_SKIP_TASKBAR && wm_state | grep -q _NET_WM_STATE_SKIP_PAGER'
check "caption is the window name" [ "$(window_name)" = "时钟台历" ]
check "the picture is at the top-left" [ "$(pixel 145 40)" != "255,255,255" ]
check "white strip on the right" [ "$(pixel 293 100)" = "255,255,255" ]

# The day number "5" is whole: lblDay (96, 128, 105 x 97) shows the digit's foot, and its last
# rows, below the digit, are bare white interior rather than a digit cut off at the edge.
not_white() {  # x y w h: pixels that are not white
  import -window "$wid" -crop "$3x$4+$1+$2" +repage png:- 2>/dev/null |
    convert png:- -depth 8 txt:- | tail -n +2 | grep -vc '#FFFFFF'
}
foot="$(not_white 96 196 105 16)"
below="$(not_white 96 215 105 9)"
check "lblDay shows the foot of the 5 ($foot pixels) and nothing below it ($below)" \
  eval '[ "$foot" -gt 100 ] && [ "$below" -eq 0 ]'

n="$(beeps_after_first 3.2)"
check "about one beep a second ($n in 3.2 s)" eval '[ "$n" -ge 2 ] && [ "$n" -le 4 ]'

click_at 100 200  # inside lblDay's rectangle, a transparent part
settled; wait_exit 5  # the click handled, and a moment to end if it were to
check_running "a click on a label does not end it"
click_at 145 40  # the picture
wait_exit
check_exit "a click on the picture ends it with status 0" 0

launch "$bin"
click_at 293 340  # the white strip
wait_exit
check_exit "a click on the white strip ends it with status 0" 0

launch "$bin"
kill -TERM "$app_pid"
wait_exit
check_exit "SIGTERM ends it promptly and cleanly ($status)" 143

finish
