# The Debian package as a person gets it: built by CPack, holding the five programs with their
# desktop entries and icons, depending on Qt and the fonts; a program from it opens a window.
. "$(dirname "$0")/lib.sh"
build="$1"
out="$(mktemp -d)"
trap 'cleanup; rm -rf "$out"' EXIT

(cd "$out" && cpack -G DEB --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1)
deb="$(ls "$out"/deskforms_*.deb 2>/dev/null | head -n 1)"
check "cpack builds the package" [ -f "$deb" ]
contents="$(dpkg-deb -c "$deb")"
depends="$(dpkg-deb -f "$deb" Depends)"
for p in mouthclock panelclock burstpane timer tickboard; do
  check "$p in /usr/bin" grep -q " ./usr/bin/$p\$" <<<"$contents"
  check "$p has a desktop entry" grep -q " ./usr/share/applications/$p.desktop\$" <<<"$contents"
  for size in 16x16 32x32 48x48 64x64; do
    check "$p has a $size icon" grep -q " ./usr/share/icons/hicolor/$size/apps/$p.png\$" <<<"$contents"
  done
done
for dep in libqt6widgets6 qt6-qpa-plugins fonts-noto-cjk fonts-arphic-uming fonts-arphic-ukai; do
  check "depends on $dep" grep -q "$dep" <<<"$depends"
done

root="$out/root"
dpkg-deb -x "$deb" "$root"
for entry in "$root"/usr/share/applications/*.desktop; do
  check "$(basename "$entry") is a valid desktop entry" desktop-file-validate "$entry"
  check "$(basename "$entry") has a Chinese name" grep -q '^Name\[zh_CN\]=' "$entry"
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  check "$(basename "$entry") names an icon it installs" [ -f "$root/usr/share/icons/hicolor/32x32/apps/$icon.png" ]
done

start_x
launch "$root/usr/bin/tickboard"
check "a program from the package opens its window" [ "$(client_size)" = "312x213" ]
kill "$app_pid"
wait_exit

finish
