#!/usr/bin/env bash
# burstpane's benchmark: one tick's drawing at the largest burst, and memory over a long run.
# usage: bench/burstpane/run.sh BUILD_DIR [--quick]
set -euo pipefail
build="${1:?usage: bench/burstpane/run.sh BUILD_DIR [--quick]}"
shift
args=(--ticks 5000 --bursts 200000)
for arg in "$@"; do
  case "$arg" in
    --quick) args=(--ticks 500 --bursts 20000) ;;
    *) echo "bench/burstpane/run.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
bin="$build/bench/burstpane/bench_burstpane"
[ -x "$bin" ] || { echo "bench/burstpane/run.sh: $bin is not built" >&2; exit 1; }
# The same platform and style as the form tests.
env QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 QT_STYLE_OVERRIDE=Fusion LC_ALL=zh_CN.UTF-8 TZ=Asia/Shanghai \
  "$bin" "${args[@]}"
