#!/usr/bin/env bash
# burstpane on a 3840x2160 X server (Xvfb with openbox) against its bare-Qt twin, run in turn and
# measured from outside: resize steps (program + X server CPU, bytes to the server, time), a burst
# tick at the start size and near the screen's, and resident memory after a long run of bursts.
# usage: bench/burstpane/onx.sh BUILD_DIR [--quick] [--rounds N] [--steps N]
#   full:       5 rounds of 20 resize steps each, 30 s of bursts at each size, 10 minutes of bursts
#   --quick:    2 rounds, 6 s of bursts at each size, 30 s of bursts
#   --rounds N, --steps N: that many rounds of resize steps, of that many steps each (after
#               --quick: a quick run whose steps are measured longer)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: bench/burstpane/onx.sh BUILD_DIR [--quick] [--rounds N] [--steps N]}" && pwd)"
shift
rounds=5 steps=20 tick_seconds=30 long_seconds=600
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) rounds=2 tick_seconds=6 long_seconds=30 ;;
    --rounds | --steps)
      [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || { echo "bench/burstpane/onx.sh: $1 takes a whole number" >&2; exit 2; }
      [ "$1" = --rounds ] && rounds="$2" || steps="$2"
      shift ;;
    *) echo "bench/burstpane/onx.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[ $((steps % 2)) = 0 ] || { echo "bench/burstpane/onx.sh: --steps takes an even number (down and back)" >&2; exit 2; }
big=3800x2100 small=3000x1700 start=518x406
declare -A cmd=([bare]="$build/bench/burstpane/bare_burstpane" [labels]="$build/bench/burstpane/bare_burstpane --labels"
  [burstpane]="$build/burstpane/burstpane")
resizer="$build/bench/burstpane/bench_resizer"
for f in "${cmd[bare]}" "${cmd[burstpane]}" "$resizer"; do
  [ -x "$f" ] || { echo "bench/burstpane/onx.sh: $f is not built" >&2; exit 1; }
done

export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 TZ=Asia/Shanghai
unset QT_QPA_PLATFORM QT_STYLE_OVERRIDE QT_SCALE_FACTOR WAYLAND_DISPLAY QT_XCB_NO_MITSHM
x_screen=3840x2160x24
. "$here/../../tools/xsession.sh"
start_x
export XDG_RUNTIME_DIR="$tmp/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
own_font_cache  # no launch pays for rebuilding a stale shared cache
out="$tmp/figures"

stop() {
  kill "$app_pid"
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
field() { sed -n "s/.*\<$1=\([0-9]*\).*/\1/p"; }
median() { sort -g | awk '{v[NR] = $1} END {print NR ? v[int((NR + 1) / 2)] : 0}'; }
# memory NAME: the program's resident and proportional set sizes and its anonymous memory (kB).
declare -A rss pss anon
memory() {
  rss[$1]="$(awk '/^VmRSS:/ {print $2}' "/proc/$app_pid/status")"
  pss[$1]="$(awk '/^Pss:/ {print $2}' "/proc/$app_pid/smaps_rollup")"
  anon[$1]="$(awk '/^Anonymous:/ {print $2}' "/proc/$app_pid/smaps_rollup")"
}
start_bursts() { xdotool mousemove --window "$wid" 44 20 click 1; }  # 开始

names=(bare labels burstpane)
echo "on X: Xvfb $x_screen with openbox; $rounds rounds of ${names[*]} in turn (labels: the bare-Qt card with the four labels too)"
# Warm the page and font caches once for each.
for name in "${names[@]}"; do launch ${cmd[$name]}; stop; done

# Resize steps: down from $big to $small and back, every step waited for until painted.
for round in $(seq "$rounds"); do
  for name in "${names[@]}"; do
    launch ${cmd[$name]}
    "$resizer" steps "$wid" "$app_pid" "$xvfb_pid" "$steps" "$big" "$small" | sed "s/^/$name steps /" >>"$out"
    stop
  done
done

# Bursts at the start size, then near the screen's (the first burst after the resize makes the
# new layer), then a long run there and the memory it leaves.
launch ${cmd[burstpane]}
start_bursts
"$resizer" ticks "$wid" "$app_pid" "$xvfb_pid" "$tick_seconds" | sed "s/^/burstpane ticks $start /" >>"$out"
"$resizer" steps "$wid" "$app_pid" "$xvfb_pid" 2 "$big" "$big" >/dev/null
"$resizer" ticks "$wid" "$app_pid" "$xvfb_pid" "$tick_seconds" | sed "s/^/burstpane ticks $big /" >>"$out"
"$resizer" ticks "$wid" "$app_pid" "$xvfb_pid" "$long_seconds" >/dev/null
memory burstpane
# The mappings that hold most of it, for the README's account of the memory.
awk '/^[0-9a-f]+-[0-9a-f]+ / {range = $1; name = $6} /^Rss:/ && $2 >= 4096 {print "  " range, $2 " kB", (name == "" ? "[anonymous]" : name)}' \
  "/proc/$app_pid/smaps" >"$tmp/mappings"
stop
# The twin as it is resized above, and with the four labels too: the same picture, the same faces.
for twin in bare labels; do
  launch ${cmd[$twin]}
  "$resizer" steps "$wid" "$app_pid" "$xvfb_pid" 2 "$big" "$big" >/dev/null
  memory "$twin"
  stop
done
echo
printf '%-40s %8s %8s %8s %11s %8s\n' "resize step at about 3800x2100 (median)" "CPU, ms" "program" "server" "bytes to X" "time, ms"
echo "  (CPU: program + X server, schedstat; bytes: the program's wchar; time: from request to painted)"
declare -A cpu bytes
# per NAME FIELD: the run's median of a figure per step, in ms (bytes as they are).
per() { grep "^$1 steps " "$out" | field "$2" | awk -v n="$steps" -v ms="$([ "$2" = bytes ] && echo 1 || echo 1e6)" '{print $1 / n / ms}' | median; }
for name in "${names[@]}"; do
  cpu[$name]="$(grep "^$name steps " "$out" | awk -v n="$steps" '{split($3, a, "="); split($4, b, "="); print (a[2] + b[2]) / n / 1e6}' | median)"
  bytes[$name]="$(per "$name" bytes)"
  case "$name" in
    bare) what="bare Qt, the button" ;;
    labels) what="bare Qt, the button and the four labels" ;;
    burstpane) what="burstpane" ;;
  esac
  printf '%-40s %8.2f %8.2f %8.2f %11.0f %8.1f\n' "  $what" "${cpu[$name]}" "$(per "$name" program_ns)" \
    "$(per "$name" server_ns)" "${bytes[$name]}" "$(per "$name" wall_ns)"
done
verdict() { awk -v a="$1" -v b="$2" 'BEGIN {print (a <= b ? "holds" : "MISSED")}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : (a > 0 ? 1e9 : 0))}'; }
echo "goal: a step costs no more than bare Qt's (the button): CPU $(ratio "${cpu[burstpane]}" "${cpu[bare]}")x ($(verdict "${cpu[burstpane]}" "${cpu[bare]}")), bytes $(ratio "${bytes[burstpane]}" "${bytes[bare]}")x ($(verdict "${bytes[burstpane]}" "${bytes[bare]}"))"
echo "beside bare Qt with the labels too: CPU $(ratio "${cpu[burstpane]}" "${cpu[labels]}")x, bytes $(ratio "${bytes[burstpane]}" "${bytes[labels]}")x"

echo
printf '%-44s %12s %12s %8s\n' "burstpane, a burst tick (mean over $tick_seconds s)" "CPU, us" "bytes to X" "bursts"
declare -A tick
for size in "$start" "$big"; do
  line="$(grep "^burstpane ticks $size " "$out")"
  n="$(field reports <<<"$line")"
  c="$(awk -v p="$(field program_ns <<<"$line")" -v s="$(field server_ns <<<"$line")" -v n="$n" 'BEGIN {print n ? (p + s) / n / 1e3 : 0}')"
  tick[$size]="$c"
  printf '%-44s %12.1f %12.0f %8d\n' "  at $size (program + X server)" "$c" \
    "$(awk -v b="$(field bytes <<<"$line")" -v n="$n" 'BEGIN {print n ? b / n : 0}')" "$n"
done
echo "goal: a tick independent of the area: $(ratio "${tick[$big]}" "${tick[$start]}")x at $big against $start"

echo
w="${big%x*}" h="${big#*x}"
printf '%-44s %12s %12s %12s\n' "memory at $big, kB" "resident" "proportional" "anonymous"
for name in burstpane bare labels; do
  case "$name" in
    burstpane) what="burstpane after $((tick_seconds + long_seconds)) s of bursts" ;;
    bare) what="bare Qt, the button" ;;
    labels) what="bare Qt, the button and the four labels" ;;
  esac
  printf '%-44s %12d %12d %12d\n' "  $what" "${rss[$name]}" "${pss[$name]}" "${anon[$name]}"
done
layer=$((w * h * 4 / 1024))
echo "goal: resident no more than bare Qt's + the window's pixels x 4 bytes ($layer kB):" \
  "against the button $(verdict "${rss[burstpane]}" $((rss[bare] + layer))) (margin $((rss[bare] + layer - rss[burstpane])) kB)," \
  "against the button and labels $(verdict "${rss[burstpane]}" $((rss[labels] + layer))) (margin $((rss[labels] + layer - rss[burstpane])) kB)"
echo "burstpane's mappings of 4 MB or more resident:"
cat "$tmp/mappings"
