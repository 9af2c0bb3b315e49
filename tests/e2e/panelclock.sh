# panelclock end to end: the installed binary in a real X server under a window manager.
. "$(dirname "$0")/lib.sh"
bin="$1"
start_x

# Pixels of a client-area rectangle (x y w h) not in the panel's colour: text drawn there.
ink() {
  import -window "$wid" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null |
    tail -n +2 | grep -vc '(128,255,255)'
}
date_ink() { ink 24 74 230 24; }
day_ink() { ink 128 112 100 100; }
week_ink() { ink 120 226 70 28; }
time_shot() { region_hash 40 264 240 28; }
# The faces of the day (宋体) and of the weekday (宋体 bold) and whether the program has them open.
serif="$(fc-match -f '%{file}' 'Noto Serif CJK SC')"
serif_bold="$(fc-match -f '%{file}' 'Noto Serif CJK SC:bold')"
opened() { grep -qF "$1" "/proc/$app_pid/maps"; }
neither_face() { ! opened "$serif" && ! opened "$serif_bold"; }
only_the_days() { opened "$serif" && ! opened "$serif_bold"; }

launch_at "2005-08-11 09:00:00" "$bin"
check "client area is 307 x 355" [ "$(client_size)" = "307x355" ]
check "no frame or title bar" [ "$(frame_extents)" = "0, 0, 0, 0" ]
# Off the taskbar and the pager (openbox keeps no switcher state of KDE's: kwin.sh reads that).
check "skip-taskbar and skip-pager states ($(wm_state))" eval 'wm_state | grep -q _NET_WM_STATE_SKIP_TASKBAR && wm_state | grep -q _NET_WM_STATE_SKIP_PAGER'
check "caption is the window name" [ "$(window_name)" = "Form1" ]
icons="$(xprop -id "$wid" _NET_WM_ICON | grep -ao 'Icon ([0-9]* x [0-9]*)')"
check "a 32 x 32 window icon" grep -q 'Icon (32 x 32)' <<<"$icons"
check "a 16 x 16 window icon" grep -q 'Icon (16 x 16)' <<<"$icons"
check "no date before a press" [ "$(date_ink)" = 0 ]
check "no day before a press" [ "$(day_ink)" = 0 ]
check "no weekday before a press" [ "$(week_ink)" = 0 ]
check "no face opened for the empty day and weekday" neither_face

beeps="$("$BELLCOUNT" 2.2 | tail -n 1)"
check "no beep ($beeps heard)" [ "$beeps" = 0 ]
first="$(time_shot)"
check "the time line is rewritten" wait_for 300 differs "$first" time_shot

click_at 89 330  # 显示日期
check "the mouse on 显示日期 shows the date" wait_for 300 eval '[ "$(date_ink)" -gt 0 ]'
check "and the day" [ "$(day_ink)" -gt 0 ]
check "but not the weekday" [ "$(week_ink)" = 0 ]
check "the day's face is opened with it, the weekday's not yet" only_the_days

before="$(date_ink) $(day_ink)"
click_at 60 180  # the panel
click_at 3 3     # the form
settled; wait_exit 5  # the clicks handled, and a moment to end if they were to
check_running "clicks on the panel and the form do nothing"
check "and change nothing" [ "$(date_ink) $(day_ink) $(week_ink)" = "$before 0" ]

keys Tab space  # 显示星期
check "Tab and Space on 显示星期 show the weekday" wait_for 300 eval '[ "$(week_ink)" -gt 0 ]'
check "in its face, opened now" opened "$serif_bold"
keys Tab Return 2>/dev/null  # 结束; the key's release finds the window gone
wait_exit
check_exit "Tab and Enter on 结束 end it with status 0" 0

# A window just started takes the keyboard by itself: no click, and keys go wherever the server
# has the focus, as a user's keyboard does.
launch "$bin"
check "the window has the input focus at start" wait_for 300 eval '[ "$(xdotool getwindowfocus)" = "$wid" ]'
xdotool key space
check "Space to the focused window at start shows the date" wait_for 300 eval '[ "$(date_ink)" -gt 0 ]'
check "and not the weekday" [ "$(week_ink)" = 0 ]
kill -TERM "$app_pid"
wait_exit

launch "$bin"
keys space  # the focus starts on 显示日期
check "Space at start shows the date" wait_for 300 eval '[ "$(date_ink)" -gt 0 ]'
click_at 249 330  # 结束
wait_exit
check_exit "the mouse on 结束 ends it with status 0" 0

finish
