#!/usr/bin/env bash
# The beep under Wayland: mouthclock on a headless weston (Qt's Wayland platform), its beep played
# by a sound server on a null sink, against the same program on Xvfb with openbox, where the beep
# is the X bell, and beside them the same Wayland window without any sound (the platform's floor).
# Run in turn (X11, Wayland, silent, X11, ...) and measured from outside. Prints each side's CPU
# and wake-ups, the Wayland/X11 ratio and its goal, and what the sound server saw of the program:
# connections, sounds played, the sample cache.
#
# usage: bench/wayland/run.sh BUILD_DIR [--quick] [--binary PATH]
#   full:     2 rounds, each side 3 windows of 60 s after a 5-s settle
#   --quick:  1 round, one window of 10 s (scaled to 60 s), as a smoke run
#   --binary: measure that mouthclock instead of BUILD_DIR's (another build, for a before/after)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: bench/wayland/run.sh BUILD_DIR [--quick] [--binary PATH]}" && pwd)"
shift
rounds=2 windows=3 window=60 settle=5
bin="$build/mouthclock/mouthclock"
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) rounds=1 windows=1 window=10 settle=2 ;;
    --binary) bin="$(realpath "${2:?--binary needs a path}")"; shift ;;
    *) echo "bench/wayland/run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done
[ -x "$bin" ] || { echo "bench/wayland/run.sh: $bin is not built" >&2; exit 1; }
for tool in weston pulseaudio pactl Xvfb openbox xdotool; do
  command -v "$tool" >/dev/null || { echo "bench/wayland/run.sh: $tool is not installed (./dev setup installs it)" >&2; exit 1; }
done

export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 TZ=Asia/Shanghai
unset QT_QPA_PLATFORM QT_STYLE_OVERRIDE QT_SCALE_FACTOR WAYLAND_DISPLAY PULSE_SERVER
. "$here/../../tools/xsession.sh"
. "$here/../../tests/e2e/wayland-session.sh"
start_x
own_font_cache  # no launch pays for rebuilding a stale shared cache
start_sound_server
start_weston
results="$build/bench-results/wayland-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$results"

# Time on a CPU (ns) of a process's threads: the first field of each thread's schedstat. A thread
# that has ended is no longer listed, so the tick count of /proc/PID/stat (the whole process, ended
# threads included, in 1/CLK_TCK s) goes beside it.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d\n", s}'; }
cpu_ticks() { awk '{sub(/^.*\) /, ""); print $12 + $13}' "/proc/$1/stat"; }
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }
plays() { grep -c "^Event 'new' on sink-input" "$tmp/events" || true; }
newest_client() { sound_clients | tail -n 1 | cut -d' ' -f1; }
hz="$(getconf CLK_TCK)"

LC_ALL=C pactl subscribe >"$tmp/events" 2>&1 &
wait_for 100 eval 'pactl info >/dev/null; [ -s "$tmp/events" ]'
mkdir -p "$tmp/silent"
echo 'pcm.!default { type hw; card 99 }' >"$tmp/silent/.asoundrc"

# measure SIDE ROUND: one launch on that side, its windows, a line per window in the results.
measure() {
  local side="$1" round="$2"
  if [ "$side" = x11 ]; then
    launch -u WAYLAND_DISPLAY "$bin"
  elif [ "$side" = silent ]; then
    # The Wayland window with no sound at all: no sound server to reach, and an ALSA default
    # device that does not exist, so the first beep fails and the bell is given up.
    launch_wayland PULSE_SERVER="unix:$tmp/no-server" HOME="$tmp/silent" "$bin"
    sleep 2
  else
    launch_wayland "$bin"
    # Up once its first beep has reached the sound server.
    wait_for 300 eval 'sound_clients | awk -v pid="$app_pid" "\$2 == pid {f = 1} END {exit !f}"' ||
      { echo "bench/wayland/run.sh: no beep reached the sound server"; program_report; exit 1; }
  fi
  sleep "$settle"
  local w c0 t0 k0 s0 p0 n0 c1 t1 k1 s1 p1 n1
  for w in $(seq "$windows"); do
    n0="$(newest_client)" p0="$(plays)"
    c0="$(cpu_ns "$app_pid")" t0="$(cpu_ticks "$app_pid")" k0="$(wakeups "$app_pid")" s0="$(cpu_ticks "$pulse_pid")"
    sleep "$window"
    c1="$(cpu_ns "$app_pid")" t1="$(cpu_ticks "$app_pid")" k1="$(wakeups "$app_pid")" s1="$(cpu_ticks "$pulse_pid")"
    p1="$(plays)" n1="$(newest_client)"
    # Per 60 s: the program's CPU (schedstat; ticks), its wake-ups per second, the sound server's
    # CPU, the sounds played and the connections the server took meanwhile (less the listing's own).
    echo "$side $round $w" \
      "$(awk -v a="$c0" -v b="$c1" -v w="$window" 'BEGIN {printf "%.1f", (b - a) / 1e6 * 60 / w}')" \
      "$(awk -v a="$t0" -v b="$t1" -v w="$window" -v hz="$hz" 'BEGIN {printf "%.0f", (b - a) * 1000 / hz * 60 / w}')" \
      "$(awk -v a="$k0" -v b="$k1" -v w="$window" 'BEGIN {printf "%.2f", (b - a) / w}')" \
      "$(awk -v a="$s0" -v b="$s1" -v w="$window" -v hz="$hz" 'BEGIN {printf "%.0f", (b - a) * 1000 / hz * 60 / w}')" \
      "$(((p1 - p0) * 60 / window))" "$(((n1 - n0 - 1) * 60 / window))" >>"$results/windows.txt"
  done
  ls "/proc/$app_pid/task" | wc -l >"$results/threads-$side-$round.txt"
  kill -TERM "$app_pid"
  wait_exit
  cp "$tmp/app.err" "$results/stderr-$side-$round.txt"
}

echo "wayland bell: $rounds rounds of X11, Wayland and Wayland silent, $windows windows of $window s each; results in $results"
for round in $(seq "$rounds"); do
  measure x11 "$round"
  measure wayland "$round"
  measure silent "$round"
done

median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else printf "%.2f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
col() { awk -v s="$1" -v c="$2" '$1 == s {print $c}' "$results/windows.txt" | median; }
{
  echo "mouthclock ($bin): Xvfb + openbox against weston headless with pulseaudio on a null sink"
  echo "$(nproc) CPUs; load average $(cut -d' ' -f1-3 /proc/loadavg); medians of $((rounds * windows)) windows of $window s"
  printf '%-8s %12s %12s %11s %14s %13s %16s %8s\n' side "CPU ms/60s" "(stat ms)" "wake-ups/s" "server ms/60s" "plays/60s" "connections/60s" threads
  for side in x11 wayland silent; do
    printf '%-8s %12s %12s %11s %14s %13s %16s %8s\n' "$side" "$(col "$side" 4)" "$(col "$side" 5)" "$(col "$side" 6)" \
      "$(col "$side" 7)" "$(col "$side" 8)" "$(col "$side" 9)" "$(cat "$results"/threads-"$side"-*.txt | median)"
  done
  ratio="$(awk -v w="$(col wayland 4)" -v x="$(col x11 4)" 'BEGIN {printf "%.2f", w / x}')"
  echo "CPU under Wayland / under X11: $ratio (goal <= 1.2: $(awk -v r="$ratio" 'BEGIN {print (r <= 1.2) ? "met" : "NOT met"}'))"
  echo "by /proc/PID/stat, ended threads included: $(awk -v w="$(col wayland 5)" -v x="$(col x11 5)" 'BEGIN {printf (x > 0) ? "%.2f" : "-", w / (x > 0 ? x : 1)}') (ticks of 10 ms: coarse)"
  echo "silent: the same Wayland window without any sound (the floor of the Wayland platform itself)"
  echo "the sound server's sample cache: $(cached_samples | tr '\n' ' ')"
  grep -h . "$results"/stderr-*.txt 2>/dev/null | sort | uniq -c | sed 's/^/stderr: /' || true
} | tee "$results/table.txt"
