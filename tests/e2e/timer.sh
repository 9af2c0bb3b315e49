# timer end to end: the installed binary in a real X server under a window manager.
. "$(dirname "$0")/lib.sh"
bin="$1"
start_x

# Inside the text boxes' frames.
time_box() { echo 172 28 121 17; }
date_box() { echo 172 100 121 17; }

launch_at "2029-08-05 09:00:00" "$bin"
check "client area is 312 x 213" [ "$(client_size)" = "312x213" ]
top="$(frame_extents | cut -d, -f3 | tr -d " ")"
check "a title bar ($top px)" [ "${top:-0}" -ge 10 ]
check "caption is the window name" [ "$(window_name)" = "设置时间和日期" ]
check "caption 当前时间是： on screen" [ "$(dark_pixels 24 32 113 25)" -gt 100 ]
check "caption 当前日期是 on screen" [ "$(dark_pixels 24 96 121 25)" -gt 100 ]
check "the time in its box" [ "$(dark_pixels $(time_box))" -gt 50 ]
check "the date in its box" [ "$(dark_pixels $(date_box))" -gt 50 ]
check "退出 on its button" [ "$(dark_pixels 212 180 81 25)" -gt 40 ]

out="$("$BELLCOUNT" 3.2)"
beeps="$(tail -n 1 <<<"$out")"
check "about one beep a second ($beeps)" eval '[ "$beeps" -ge 2 ] && [ "$beeps" -le 4 ]'

keys Tab Tab  # to 退出, so that no caret blinks in the boxes
sleep 0.3
t0="$(region_hash $(time_box))" d0="$(region_hash $(date_box))"
sleep 1.1
check "the time box is rewritten" [ "$(region_hash $(time_box))" != "$t0" ]
check "the date box is not" [ "$(region_hash $(date_box))" = "$d0" ]

keys shift+Tab ctrl+a x y z Tab  # typed over the date, then back to 退出
sleep 0.3
typed="$(region_hash $(date_box))"
check "typing reaches the date box" [ "$typed" != "$d0" ]
sleep 1.2
check "and what was typed stays" [ "$(region_hash $(date_box))" = "$typed" ]

keys space
wait_exit
check_exit "Space on 退出 ends it with status 0" 0

launch "$bin"
keys Tab Tab Return
wait_exit
check_exit "Tab, Tab and Return end it with status 0" 0

launch "$bin"
keys Return space
sleep 0.5
check_running "Return and Space in the time box do not end it"
keys alt+F4
wait_exit
check_exit "closing the window (Alt+F4 to the window manager) ends it with status 0" 0

finish
