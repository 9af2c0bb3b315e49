# Low limits of descriptors and address space: enough to run, measured from what a bare Qt window
# needs here; and too little to start at all, said as such.
. "$(dirname "$0")/common.sh"
start_x

# The system's font configuration with a cache of its own, made here: the shared cache may be out
# of date (other processes rewrite it), and a program that rebuilds it needs far more.
sed -e 's|<cachedir[^>]*>[^<]*</cachedir>||g' -e "s|</fontconfig>|<cachedir>$tmp/fontcache-all</cachedir></fontconfig>|" \
  -e 's|<include ignore_missing="yes">conf.d</include>|<include ignore_missing="yes">/etc/fonts/conf.d</include>|' \
  /etc/fonts/fonts.conf >"$tmp/all.conf"
FONTCONFIG_FILE="$tmp/all.conf" fc-cache
# The limits come from what a bare Qt window needs here, measured now: Qt releases differ in what
# they hold open as they start, and newer ICU data maps more as the program loads.
# bare_starts PREP: a bare Qt window shows, five starts out of five, under PREP (10 s each).
bare_starts() {
  local _
  for _ in 1 2 3 4 5; do
    spawn_with "$1" FONTCONFIG_FILE="$tmp/all.conf" "$BAREQT"
    window_shown 100 >/dev/null || { stop_app; return 1; }
    stop_app
  done
}
# The runtime holds one descriptor more than bare Qt (its signals' eventfd), and one more leaves
# room for Qt's own start, which at its lowest limit fails now and then (on Debian 13 a bare
# window started 29 times in 30 with 7 descriptors, so five in five may measure 7 or 8). The bare Qt window runs from about 120000 kB
# of address space, though not every time below about 200000 kB (Qt itself then fails now and
# then: a thread or the X connection gets no memory); burstpane, the largest, came up 8 times in 8
# at 220000 kB on Debian 12. The C library reserves 64 MB of address space for each further malloc
# arena, which threads meeting at the allocator can make (more likely on a busy machine): at
# 250000 kB burstpane once found no memory for its window's image while the suite ran in
# parallel. So the row stands an arena above that. Under
# the sanitizers, their runtime opens files of its own as it checks (/proc/self/maps), and their
# shadow memory cannot live under an address-space limit.
if [ -z "${ASAN_OPTIONS:-}" ]; then
  bare_fds=""
  for n in $(seq 5 32); do bare_starts "ulimit -n $n" && { bare_fds=$n; break; }; done
  check "a bare Qt window starts with at most 32 descriptors (from ${bare_fds:-none})" [ -n "$bare_fds" ]
  fds=$((${bare_fds:-30} + 2))
  limit_rows=("$fds descriptors (a bare Qt window's ${bare_fds:-?} and two)|ulimit -n $fds"
              "300000 kB of address space|ulimit -v 300000")
else
  limit_rows=("12 descriptors|ulimit -n 12")
fi
for p in "${programs[@]}"; do
  for row in "${limit_rows[@]}"; do
    IFS='|' read -r what prep <<<"$row"
    if spawn_with "$prep" FONTCONFIG_FILE="$tmp/all.conf" "$bindir/$p"; window_shown; then
      runs_and_ends "$p"
      check "$p with $what: a window, $got" ran_ok
    else
      check "$p with $what: a window" false; program_report
    fi
    stop_app
  done
done

# Too little to start at all: the line names what ran out, not the display. The address space is
# just over what loading the program takes here (its --version answered; found by halving to
# 1000 kB), far below what a window needs; and 100000 kB over that, where fontconfig, Qt or a
# face's mapping would run out part way (fontconfig then crashes, Qt draws nothing), so the
# program must find the room missing before they start.
loads() { (ulimit -v "$1"; exec "$bindir/${programs[0]}" --version) >/dev/null 2>&1; }
low_rows=()
if [ -z "${ASAN_OPTIONS:-}" ]; then
  lo=1000 hi=250000
  while [ $((hi - lo)) -gt 1000 ]; do mid=$(((lo + hi) / 2)); if loads "$mid"; then hi=$mid; else lo=$mid; fi; done
  low_kb=$((hi + 2000))
  check "${programs[0]} loads under 250000 kB of address space (from $hi kB)" loads 250000
  low_rows=("5 descriptors|ulimit -n 5|too many open files"
            "$low_kb kB of address space (loading takes $hi)|ulimit -v $low_kb|out of memory"
            "$((hi + 100000)) kB of address space (loading takes $hi)|ulimit -v $((hi + 100000))|out of memory")
fi
i=0
for row in "${low_rows[@]}"; do
  IFS='|' read -r what prep cause <<<"$row"
  p="${programs[$((i++ % ${#programs[@]}))]}"
  spawn_with "$prep" FONTCONFIG_FILE="$tmp/all.conf" "$bindir/$p"
  wait_exit 50
  check "$p with only $what: status $status ($(own_lines "$tmp/app.err" | grep "^$p:" | tr '\n' '|'))" \
    eval '[ "$status" = 1 ] && own_lines "$tmp/app.err" | grep -q "^$p: cannot start: $cause" && ! grep -q display "$tmp/app.err"'
  stop_app
done
finish
