#!/usr/bin/env bash
# Remakes the README's pictures: each program's real window on a private X server, with the
# wall clock set to Sunday 5 August 2029, 09:00:00.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
out="$here/docs"
mkdir -p "$out"
. "$here/tools/xsession.sh"
start_x

picture() {  # picture NAME [seconds] [click x y]...
  local name="$1" wait="$2"
  shift 2
  launch_at "2029-08-05 09:00:00" "$build/$name/$name"
  while [ $# -ge 2 ]; do
    click_at "$1" "$2"
    shift 2
  done
  sleep "$wait"
  screenshot "$out/$name.png" "$(frame_window)"
  kill "$app_pid"
  wait_exit 20
  echo "$out/$name.png"
}

picture mouthclock 2.3
picture panelclock 2.3 89 330 169 330  # 显示日期, 显示星期
picture burstpane 8 44 20             # 开始, then a few seconds of bursts
picture timer 2.3
picture tickboard 2.3
