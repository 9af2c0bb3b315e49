# timer end to end: the installed binary in a real X server under a window manager.
. "$(dirname "$0")/lib.sh"
bin="$1"
start_x

# Dark pixels in a client-area rectangle (x y w h): text drawn there.
ink() {
  import -window "$wid" -crop "$3x$4+$1+$2" +repage png:- 2>/dev/null |
    convert png:- -colorspace Gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:
}
# Keys through the server (XTEST) to our window, focused first: a key's release still reaches
# the server when its press has ended the program, so no key is left held down (its repeats
# would go to the next window).
press() { xdotool windowfocus --sync "$wid" key "$@"; }
shot() { import -window "$wid" -crop "$3x$4+$1+$2" +repage -depth 8 rgb:- 2>/dev/null | md5sum; }
# Inside the text boxes' frames.
time_box() { echo 172 28 121 17; }
date_box() { echo 172 100 121 17; }

launch_at "2029-08-05 09:00:00" "$bin"
check "client area is 312 x 213" [ "$(client_size)" = "312x213" ]
top="$(frame_extents | cut -d, -f3 | tr -d " ")"
check "a title bar ($top px)" [ "${top:-0}" -ge 10 ]
check "caption is the window name" [ "$(window_name)" = "设置时间和日期" ]
check "caption 当前时间是： on screen" [ "$(ink 24 32 113 25)" -gt 100 ]
check "caption 当前日期是 on screen" [ "$(ink 24 96 121 25)" -gt 100 ]
check "the time in its box" [ "$(ink $(time_box))" -gt 50 ]
check "the date in its box" [ "$(ink $(date_box))" -gt 50 ]
check "退出 on its button" [ "$(ink 212 180 81 25)" -gt 40 ]

out="$("$BELLCOUNT" 3.2)"
beeps="$(tail -n 1 <<<"$out")"
check "about one beep a second ($beeps)" [ "$beeps" -ge 2 ] && [ "$beeps" -le 4 ]

press Tab Tab  # to 退出, so that no caret blinks in the boxes
sleep 0.3
t0="$(shot $(time_box))" d0="$(shot $(date_box))"
sleep 1.1
check "the time box is rewritten" [ "$(shot $(time_box))" != "$t0" ]
check "the date box is not" [ "$(shot $(date_box))" = "$d0" ]

press shift+Tab ctrl+a x y z Tab  # typed over the date, then back to 退出
sleep 0.3
typed="$(shot $(date_box))"
check "typing reaches the date box" [ "$typed" != "$d0" ]
sleep 1.2
check "and what was typed stays" [ "$(shot $(date_box))" = "$typed" ]

press space
wait_exit
check "Space on 退出 ends it with status 0" [ "$status" = 0 ]

launch "$bin"
press Tab Tab Return
wait_exit
check "Tab, Tab and Return end it with status 0" [ "$status" = 0 ]

launch "$bin"
press Return space
sleep 0.5
check "Return and Space in the time box do not end it" running
press alt+F4
wait_exit
check "closing the window (Alt+F4 to the window manager) ends it with status 0" [ "$status" = 0 ]

finish
