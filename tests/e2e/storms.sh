# Storms a desktop program meets: a thousand clicks in a second on controls that do not end
# it, and a megabyte pasted into a text box. It stays responsive and keeps its cadence.
. "$(dirname "$0")/lib.sh"
bindir="$1"
start_x

beeps_meanwhile() {  # beeps heard over the 3.2 s after a first one, while a command runs
  bells_from_first 3.2
  "$@"
  bells_counted
}

if [ -x "$bindir/mouthclock" ]; then
  launch "$bindir/mouthclock"
  # The middle of lblDay (96,128 105x97): the storm stays on the label even if the pointer or the
  # window is a few pixels off, since a click on the picture beside it ends the program by design.
  xdotool mousemove --window "$wid" 148 176
  wait_for 300 eval '[ "$(pointer_in_window)" = 148,176 ]'
  at="$(pointer_in_window)"
  check "mouthclock: the pointer rests on the day number before the storm ($at)" [ "$at" = "148,176" ]
  n="$(beeps_meanwhile xdotool click --repeat 1000 --delay 1 1)"
  check "mouthclock: 1000 clicks on a label, beeps keep one a second ($n in 3.2 s)" eval '[ "$n" -ge 2 ] && [ "$n" -le 4 ]'
  check_running "mouthclock: still running (pointer at $(pointer_in_window) of the window)"
  click_at 145 40
  wait_exit
  check_exit "mouthclock: then ends at once on a click on the picture" 0
fi

if [ -x "$bindir/panelclock" ]; then
  time_shot() { region_hash 40 264 240 28; }
  launch "$bindir/panelclock"
  for x in 89 169; do  # 显示日期, 显示星期
    xdotool mousemove --window "$wid" "$x" 330 click --repeat 1000 --delay 1 1
  done
  first="$(time_shot)"
  check "panelclock: after 2000 clicks the time line still moves on" wait_for 300 differs "$first" time_shot
  click_at 249 330  # 结束
  wait_exit
  check_exit "panelclock: then 结束 ends it at once" 0
fi

if [ -x "$bindir/timer" ]; then
  head -c 1048576 /dev/zero | tr '\0' '7' | xclip -selection clipboard
  launch "$bindir/timer"
  n="$(beeps_meanwhile keys ctrl+v Tab ctrl+v)"  # into the time box, then the date box
  check "timer: a megabyte pasted twice, beeps keep one a second ($n in 3.2 s)" eval '[ "$n" -ge 2 ] && [ "$n" -le 4 ]'
  check_running "timer: still running"
  keys Tab space  # to 退出
  wait_exit
  check_exit "timer: then 退出 from the keyboard ends it" 0
fi

finish
