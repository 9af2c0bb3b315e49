# tickboard end to end: the installed binary in a real X server under a window manager.
. "$(dirname "$0")/lib.sh"
bin="$1"
start_x

time_label() { echo 160 32 129 41; }
date_label() { echo 160 112 129 41; }

launch_at "2029-08-05 09:00:00" "$bin"
check "client area is 312 x 213" [ "$(client_size)" = "312x213" ]
top="$(frame_extents | cut -d, -f3 | tr -d " ")"
check "a title bar ($top px)" [ "${top:-0}" -ge 10 ]
check "caption is the window name" [ "$(window_name)" = "tickboard" ]
check "caption 当前时间为： on screen" [ "$(dark_pixels 24 32 121 41)" -gt 100 ]
check "caption 当前日期为： on screen" [ "$(dark_pixels 24 112 121 41)" -gt 100 ]
check "the time in its label" [ "$(dark_pixels $(time_label))" -gt 50 ]
check "the date in its label" [ "$(dark_pixels $(date_label))" -gt 50 ]
check "退出 on its button" [ "$(dark_pixels 172 180 113 25)" -gt 40 ]

beeps="$(beeps_after_first 3.2)"
check "about one beep a second ($beeps)" eval '[ "$beeps" -ge 2 ] && [ "$beeps" -le 4 ]'
t0="$(region_hash $(time_label))" d0="$(region_hash $(date_label))"
check "the time is rewritten" wait_for 300 differs "$t0" region_hash $(time_label)
check "the date is not" [ "$(region_hash $(date_label))" = "$d0" ]
kill -TERM "$app_pid"
wait_exit

launch "$bin"
keys space
wait_exit
check_exit "Space right after the start ends it with status 0" 0

launch "$bin"
keys Return
wait_exit
check_exit "Return right after the start ends it with status 0" 0

launch "$bin"
click_at 228 192
wait_exit
check_exit "a click on 退出 ends it with status 0" 0

launch "$bin"
keys alt+F4
wait_exit
check_exit "closing the window (Alt+F4 to the window manager) ends it with status 0" 0

finish
