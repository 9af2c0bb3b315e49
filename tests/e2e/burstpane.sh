# burstpane end to end: the installed binary in a real X server under a window manager.
. "$(dirname "$0")/lib.sh"
bin="$1"
start_x

# Non-black pixels of the client window outside the button and the labels' rectangles, as
# "x,y" lines: the bursts' marks.
marks() {
  local shot="$tmp/marks.png"
  screenshot "$shot"
  convert "$shot" -fill black \
    -draw "rectangle 0,0 90,40" -draw "rectangle 160,152 257,257" -draw "rectangle 384,336 449,401" \
    -draw "rectangle 568,104 633,196" -draw "rectangle 688,352 785,491" \
    -depth 8 txt:- 2>/dev/null | awk -F'[,: ]+' 'NR > 1 && $0 !~ /#000000/ {print $1 "," $2}'
}
count() { if [ -z "$1" ]; then echo 0; else wc -l <<<"$1"; fi; }

# Waits up to 30 s for marks that satisfy an awk condition on x and y.
wait_marks() {
  for _ in $(seq 60); do
    [ "$(marks | awk -F, "$1" | wc -l)" -gt 0 ] && return 0
    sleep 0.5
  done
  return 1
}

launch "$bin"
check "client area is 518 x 406" [ "$(client_size)" = "518x406" ]
check "a frame with a title bar" [ "$(frame_extents | cut -d, -f3 | tr -d ' ')" -gt 0 ]
check "caption is Form1" [ "$(window_name)" = "Form1" ]
check "black card, top" [ "$(pixel 300 50)" = "0,0,0" ]
check "black card, bottom right" [ "$(pixel 500 390)" = "0,0,0" ]
check "Label1's back colour" [ "$(pixel 161 153)" = "255,128,128" ]
check "Label2's back colour" [ "$(pixel 385 337)" = "192,255,255" ]
sleep 1.5  # a span from the first paint in which no burst may come
check "no burst before the press" [ "$(count "$(marks)")" = 0 ]

click_at 44 20  # 开始
check "bursts appear after the press" wait_marks '1'

# Another window covers the left part of the card for a moment: the part it uncovers loses
# its marks, as a repaint by the window system would.
in_cover='$1 >= 20 && $1 < 230 && $2 >= 60 && $2 < 150'
wait_marks "$in_cover"
covered="$(marks | awk -F, "$in_cover" | sort)"
read -r ox oy < <(xwininfo -id "$wid" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {print x, $4}')
cover_shown() { xdotool search --onlyvisible --class Xmessage >/dev/null 2>&1; }
xmessage -geometry "210x90+$((ox + 20))+$((oy + 60))" -bw 0 cover >/dev/null 2>&1 &
cover_pid=$!
wait_for 300 cover_shown || echo "   the cover did not show"
sleep 1  # it stays a moment
kill "$cover_pid"
wait "$cover_pid" 2>/dev/null
wait_for 300 eval '! cover_shown'
# The marked pixels that are still marked: new bursts may land there meanwhile, but hardly on
# the same pixels. The program repaints the part once the server reports it uncovered.
still_marked() { comm -12 <(echo "$covered") <(marks | awk -F, "$in_cover" | sort) | wc -l; }
wait_for 300 eval '[ "$(still_marked)" -lt $(($(count "$covered") / 2 + 1)) ]'
kept="$(still_marked)"
check "an uncovered part loses its marks ($kept of $(count "$covered") kept)" [ "$kept" -lt $(($(count "$covered") / 2 + 1)) ]
before="$(marks)"

xdotool windowsize --sync "$wid" 820 560
check "the window is sizable" wait_for 300 eval '[ "$(client_size)" = 820x560 ]'
# Labels 3 and 4 lie outside the old size: once they show, the window is painted at the new one.
check "Label3 shows in the enlarged window" wait_for 300 eval '[ "$(pixel 569 105)" = 255,255,192 ]'
check "Label4 shows in the enlarged window" [ "$(pixel 689 353)" = "0,255,0" ]
after="$(marks)"
kept="$(comm -12 <(sort <<<"$before") <(sort <<<"$after") | wc -l)"
check "a resize wipes the marks ($kept of $(count "$before") kept)" [ "$kept" -lt $(($(count "$before") / 2 + 1)) ]
check "the next bursts reach the new area" wait_marks '$1 >= 530 || $2 >= 420'

click_at 44 20  # 结束
wait_exit
check_exit "the second press ends it with status 0" 0

launch "$bin"
keys alt+F4
wait_exit
check_exit "closing the window ends it with status 0" 0

launch "$bin"
kill -TERM "$app_pid"
wait_exit
check_exit "SIGTERM ends it promptly and cleanly ($status)" 143

finish
