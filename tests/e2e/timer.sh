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

beeps="$(beeps_after_first 3.2)"
check "about one beep a second ($beeps)" eval '[ "$beeps" -ge 2 ] && [ "$beeps" -le 4 ]'

# 退出 drawn with the focus: the keys before it have been handled, and no caret blinks in the boxes.
quit_button() { echo 208 176 89 33; }
unfocused="$(region_hash $(quit_button))"
keys Tab Tab  # to 退出
check "Tab, Tab moves the focus to 退出" wait_for 300 differs "$unfocused" region_hash $(quit_button)
focused="$(region_hash $(quit_button))"
t0="$(region_hash $(time_box))" d0="$(region_hash $(date_box))"
check "the time box is rewritten" wait_for 300 differs "$t0" region_hash $(time_box)
check "the date box is not" [ "$(region_hash $(date_box))" = "$d0" ]

keys shift+Tab ctrl+a x y z Tab  # typed over the date, then back to 退出
wait_for 300 eval '[ "$(region_hash $(quit_button))" = "$focused" ]'
typed="$(region_hash $(date_box))"
check "typing reaches the date box" [ "$typed" != "$d0" ]
t1="$(region_hash $(time_box))"
wait_for 300 differs "$t1" region_hash $(time_box)
wait_for 300 differs "$(region_hash $(time_box))" region_hash $(time_box)
check "and what was typed stays, over two rewrites of the time" [ "$(region_hash $(date_box))" = "$typed" ]

keys space
wait_exit
check_exit "Space on 退出 ends it with status 0" 0

launch "$bin"
keys Tab Tab Return
wait_exit
check_exit "Tab, Tab and Return end it with status 0" 0

launch "$bin"
unfocused="$(region_hash $(quit_button))"
keys Return space Tab Tab  # then to 退出, which shows when the keys before have been handled
wait_for 300 eval '! running || differs "$unfocused" region_hash $(quit_button)'
check_running "Return and Space in the time box do not end it"
keys alt+F4
wait_exit
check_exit "closing the window (Alt+F4 to the window manager) ends it with status 0" 0

finish
