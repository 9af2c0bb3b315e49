#!/usr/bin/env bash
# The benchmarks: the clocks built on the forms runtime (mouthclock, tickboard, panelclock) against
# the same window written directly in Qt (the baseline) and the classic X clock (xclock), and timer
# against its own window in bare Qt (baseline_timer), run in turn (A B C ..., A B C ..., ...) on
# one private X server and measured from outside; then burstpane's own benchmark. Prints the
# figures, the ratios to the baselines and whether each goal holds; keeps every raw figure under
# BUILD/bench-results.
#
# usage: bench/run.sh BUILD_DIR [--quick]
#   full:    start-up and memory from 10 rounds of launches, 2 rounds of tick runs (3 minutes for
#            the clocks; for timer a minute focused, a minute with the focus away, then typing),
#            then one covered run of each runtime program (a minute visible, a minute covered)
#   --quick: the same figures from seconds of running, as a smoke run
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:?usage: bench/run.sh BUILD_DIR [--quick]}" && pwd)"
shift
quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "bench/run.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

if [ "$quick" = 1 ]; then
  launch_rounds=2; tick_rounds=1; mem_at=3; cpu_window=5; tick_seconds=10; keys=20
else
  launch_rounds=10; tick_rounds=2; mem_at=10; cpu_window=60; tick_seconds=180; keys=50
fi
# timer's caret blinks for 10 s after the last input, and its start counts as one: its CPU
# windows start at 12 s.
caret_quiet=12

# Measured against the baseline: the runtime's clocks. Shown beside them: xclock.
programs=(mouthclock tickboard panelclock)
# Measured against its own window in bare Qt: timer, which holds the keyboard focus.
declare -A cmd=(
  [baseline]="$build/bench/baseline/baseline_mouthclock"
  [xclock]="$(command -v xclock || echo /usr/bin/xclock) -digital -update 1"
  [baseline_timer]="$build/bench/baseline/baseline_timer"
  [timer]="$build/timer/timer"
)
for p in "${programs[@]}"; do cmd[$p]="$build/$p/$p"; done
order=(baseline xclock "${programs[@]}" baseline_timer timer)
covered=("${programs[@]}" timer)
probe="$build/bench/bench_probe"
table="$build/bench/bench_table"
for name in "${order[@]}"; do
  f="${cmd[$name]%% *}"
  [ -x "$f" ] || { echo "bench/run.sh: $f is not built or installed (xclock: Debian package x11-apps)" >&2; exit 1; }
done
[ -x "$table" ] || { echo "bench/run.sh: $table is not built" >&2; exit 1; }
[ -x "$probe" ] || { echo "bench/run.sh: $probe is not built (it needs libxdamage-dev)" >&2; exit 1; }

# The same text conventions as the tests, so both windows show the same captions.
export LC_ALL=zh_CN.UTF-8 LANG=zh_CN.UTF-8 TZ=Asia/Shanghai
unset QT_QPA_PLATFORM QT_STYLE_OVERRIDE QT_SCALE_FACTOR WAYLAND_DISPLAY

results="$build/bench-results/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$results"
. "$here/../tools/xsession.sh"
start_x
export XDG_RUNTIME_DIR="$tmp/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
own_font_cache  # no launch pays for rebuilding a stale shared cache

# probe PHASE NAME ROUND [bench_probe options]: one launch, measured, then ended with SIGTERM.
probe() {
  local phase="$1" name="$2" round="$3"; shift 3
  local base="$results/$phase-$name-$round"
  # shellcheck disable=SC2086  # the command line is the program and its arguments
  "$probe" --out "$base.txt" "$@" -- ${cmd[$name]} 2>"$base.err" \
    || { echo "bench/run.sh: $phase run $round of $name failed:" >&2; cat "$base.txt" "$base.err" >&2; exit 1; }
  sleep 1  # let the server and the window manager settle between launches
}

started="$(date +%s)"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "benchmarks: $([ "$quick" = 1 ] && echo quick || echo full) mode, results in $results"

# Warm the page cache and the font caches once for each, so no launch pays the first-ever cost.
for name in "${order[@]}"; do probe warmup "$name" 0 --duration 3 --mem-at 2 --cpu-from 1e9; done
rm -f "$results"/warmup-*

echo "start-up and memory: $launch_rounds rounds of ${order[*]}, ${mem_at} s each"
for round in $(seq "$launch_rounds"); do
  for name in "${order[@]}"; do
    shot=(); [ "$round" = 1 ] && shot=(--shot "$results/launch-$name-1.ppm")
    probe launch "$name" "$round" --duration "$mem_at.5" --mem-at "$mem_at" --cpu-from 1e9 "${shot[@]}"
  done
done

# timer and its twin: one CPU window focused, the focus moved to a window of the probe's, one CPU
# window with it away (the probe waits 2 s after the move), then the focus back and keys typed.
away_at="$((caret_quiet + cpu_window)).5"
type_at="$((caret_quiet + 2 * cpu_window + 3))"
echo "ticking: $tick_rounds rounds of ${order[*]}, $tick_seconds s each for the clocks, $((type_at + keys / 10 + 2)) s for timer (CPU in ${cpu_window}-s windows)"
for round in $(seq "$tick_rounds"); do
  for name in "${order[@]}"; do
    case "$name" in
      timer | baseline_timer)
        probe ticks "$name" "$round" --duration "$((type_at + keys / 10 + 2))" --mem-at "$mem_at" \
          --cpu-from "$caret_quiet" --cpu-window "$cpu_window" --unfocus-at "$away_at" \
          --type-at "$type_at" --type-count "$keys" --ticks "$results/ticks-$name-$round.ticks" ;;
      *)
        probe ticks "$name" "$round" --duration "$((mem_at + tick_seconds + 1))" --mem-at "$mem_at" \
          --cpu-from "$mem_at" --cpu-window "$cpu_window" --ticks "$results/ticks-$name-$round.ticks" ;;
    esac
  done
done

# Covered: one CPU window visible, then a window of the probe's over the whole screen, and one CPU
# window covered. The screen as the probe saw it, covered, is kept (covered-NAME-1.ppm).
echo "covered: ${covered[*]}, one ${cpu_window}-s window visible and one covered"
for name in "${covered[@]}"; do
  from="$mem_at"; [ "$name" = timer ] && from="$caret_quiet"
  probe covered "$name" 1 --duration "$((from + 2 * cpu_window + 4))" --mem-at "$mem_at" --cpu-from "$from" \
    --cpu-window "$cpu_window" --cover-at "$((from + cpu_window)).5" --cover-shot "$results/covered-$name-1.ppm"
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

{
  echo
  echo "${programs[*]} (forms runtime) against baseline (mouthclock's window in bare Qt), xclock beside them; timer against baseline_timer (its window in bare Qt)"
  echo "machine: $(nproc) CPUs, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -n 1); load average $load_before before, $load_after after"
  echo "Qt $(dpkg-query -W -f='${Version}' libqt6widgets6 2>/dev/null || echo '?'); x11-apps $(dpkg-query -W -f='${Version}' x11-apps 2>/dev/null || echo '?'); Xvfb :${DISPLAY#:} 1024x768x24 with openbox; LC_ALL=$LC_ALL TZ=$TZ"
  echo "$launch_rounds launches of each (memory read $mem_at s after exec), $tick_rounds tick runs of $tick_seconds s (CPU and wake-ups in ${cpu_window}-s windows; timer's from $caret_quiet s, then with the focus away, then $keys keys typed), one covered run"
  echo
} | tee "$results/table.txt"
"$table" "$results" baseline xclock "${programs[@]}" --twin baseline_timer timer | tee -a "$results/table.txt"

# The comparison is only fair if both draw the same picture: compare their first frames.
differ="$(compare -metric AE "$results/launch-mouthclock-1.ppm" "$results/launch-baseline-1.ppm" null: 2>&1 || true)"
echo "first frames, mouthclock against baseline: $differ pixels differ" | tee -a "$results/table.txt"
differ="$(compare -metric AE "$results/launch-timer-1.ppm" "$results/launch-baseline_timer-1.ppm" null: 2>&1 || true)"
echo "first frames, timer against baseline_timer: $differ pixels differ" | tee -a "$results/table.txt"
# What the programs wrote on stderr, each line once with the number of runs that wrote it.
for name in "${order[@]}"; do
  if cat "$results"/*-"$name"-*.err 2>/dev/null | grep -q .; then
    echo "stderr of $name:"
    cat "$results"/*-"$name"-*.err | sort | uniq -c | sed 's/^ */  /'
  fi
done
grep -l '^late_damage' "$results"/*.txt 2>/dev/null | sed 's/^/warning: first paint may have been missed: /' || true
echo "measuring took $(( $(date +%s) - started )) s" | tee -a "$results/table.txt"

# burstpane measures itself (bench/burstpane/, its own README): its figures follow the table.
echo
if [ -f "$here/burstpane/run.sh" ]; then
  echo "burstpane (bench/burstpane/run.sh: one tick at the largest burst, a repaint after resizing, memory over a long run of bursts):"
  bash "$here/burstpane/run.sh" "$build" "$@" 2>&1 | tee "$results/burstpane.txt" \
    || echo "burstpane: its benchmark did not finish (status ${PIPESTATUS[0]})"
  echo
  echo "burstpane on a 3840x2160 X server beside a bare-Qt card (bench/burstpane/onx.sh: resize steps, a burst tick, memory):"
  bash "$here/burstpane/onx.sh" "$build" "$@" 2>&1 | tee "$results/burstpane-onx.txt" \
    || echo "burstpane: its X benchmark did not finish (status ${PIPESTATUS[0]})"
else
  echo "burstpane: no benchmark in bench/burstpane/ yet"
fi

# The beep under Wayland measures itself too (bench/wayland/, its own README).
echo
echo "the beep under Wayland (bench/wayland/run.sh: mouthclock under weston with a sound server, against Xvfb):"
bash "$here/wayland/run.sh" "$build" "$@" 2>&1 | tee "$results/wayland.txt" \
  || echo "wayland: its benchmark did not finish (status ${PIPESTATUS[0]})"
