# Every installed program, once its window is up, has mapped no image-format plugin: none of them
# reads a picture in a format only a plugin reads.
. "$(dirname "$0")/lib.sh"
bindir="$1"
start_x

for name in mouthclock panelclock burstpane timer tickboard; do
  launch "$bindir/$name"
  maps="$(cat "/proc/$app_pid/maps")"
  # The platform plugin shows the maps are read and name plugins as expected.
  check "$name has mapped the platform plugin" grep -q '/plugins/platforms/libqxcb\.so' <<<"$maps"
  loaded="$(grep -o '/plugins/imageformats/[^ ]*' <<<"$maps" | sort -u | tr '\n' ' ')"
  check "$name has mapped no image plugin (${loaded:-none})" [ -z "$loaded" ]
  kill "$app_pid"
  wait_exit
done

finish
