# A dark desktop theme: the installed mouthclock and panelclock under the GTK platform theme's
# dark palette, read from screenshots. Text the layouts leave to the platform's colour on their
# own light back colours stays readable; where the layout gives no colour, the theme decides.
. "$(dirname "$0")/lib.sh"
bin="$1"
theme="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)/qt6/plugins/platformthemes/libqgtk3.so"
[ -f "$theme" ] || { echo "no GTK platform theme for Qt ($theme): install qt6-gtk-platformtheme"; exit 1; }
start_x

# A pixel is dark: the theme's palette is the one in use.
dark_at() { local c; c="$(pixel "$1" "$2")"; IFS=, read -r r g b <<<"$c"; [ $((r + g + b)) -lt 240 ]; }
# Waits up to thirty seconds for a command to succeed.
wait_until() { wait_for 300 "$@"; }
# Something is drawn in a rectangle of the panel: pixels not in its colour.
ink_at() {
  local n
  n="$(import -window "$wid" -crop "$3x$4+$1+$2" +repage -depth 8 txt:- 2>/dev/null | tail -n +2 | grep -vc '(128,255,255)')"
  [ "${n:-0}" -gt 0 ]
}

export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark

launch_at "2029-08-05 09:00:00" "$bin/panelclock"
check "panelclock's form takes the theme's dark face" dark_at 3 3
click_at 89 330  # 显示日期
click_at 169 330  # 显示星期
check "the date appears" wait_until ink_at 24 74 230 24
check "the weekday appears" wait_until ink_at 120 226 70 28
# The time line is empty for the first second: its first tick fills it.
check "the time line appears" wait_until ink_at 40 264 240 28
readable "the title 电子台历" 100 39 110 22
readable "the date line" 24 74 260 24
readable "the day" 128 112 100 100
readable "the weekday" 120 226 70 28
readable "the time line" 40 264 240 28
readable "显示日期, in the theme's colours" 60 323 58 16
readable "结束, in the theme's colours" 220 323 58 16
kill -TERM "$app_pid"
wait_exit

launch_at "2029-08-05 09:00:00" "$bin/mouthclock"
readable "mouthclock's weekday 星期0 on the white page" 128 224 60 20
kill -TERM "$app_pid"
wait_exit

finish
