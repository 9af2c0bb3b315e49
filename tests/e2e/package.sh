# The Debian package as a person gets it: built by CPack, holding the five programs with their
# desktop entries, icons, manual pages and AppStream metadata, depending on Qt and the one font
# the programs need; lintian finds nothing in it; a program from it opens a window.
. "$(dirname "$0")/lib.sh"
build="$1"
out="$(mktemp -d)"
trap 'cleanup; rm -rf "$out"' EXIT

# Lintian's own tags, listed in full with their explanations when any is found. An override would
# go in packaging/ with a one-line reason; there is none.
lintian_clean() {
  local report skip=()
  # Fortify needs the optimiser: an unoptimised (sanitizer or Debug) build cannot have it.
  grep -q -E '^CMAKE_BUILD_TYPE:STRING=(Release|RelWithDebInfo|MinSizeRel)$' "$build/CMakeCache.txt" &&
    ! grep -q '^FORMS_SANITIZE:BOOL=ON$' "$build/CMakeCache.txt" || skip=(--suppress-tags hardening-no-fortify-functions)
  report="$(lintian -i -I --pedantic "${skip[@]}" "$1" 2>/dev/null)"
  grep -q '^[EWIPX]: ' <<<"$report" || return 0
  echo "$report"
  return 1
}

# appstreamcli validates (--pedantic, offline) and has nothing to say: no error, warning, info or
# pedantic note. AppStream before 1.0 does not know <developer> yet (it read <developer_name>, which
# 1.0 deprecates): from those, that one note alone is allowed.
appstream_clean() {
  local report st
  report="$(appstreamcli "$@" --pedantic --no-net 2>&1)"
  st=$?
  if [[ "$(appstreamcli --version)" =~ version:\ 0\. ]]; then
    report="$(grep -v -E '^I: [^ ]+ unknown-tag developer$' <<<"$report")"
  fi
  [ "$st" = 0 ] && ! grep -q -E '^[EWIP]: ' <<<"$report" && return 0
  echo "$report"
  return 1
}

# A Debian-compressed file: gzip -9n, with no name and no time stamp in its header.
debian_gzip() {
  gzip -t "$1" && [ "$(od -An -tx1 -j3 -N5 "$1" | tr -d ' ')" = "0000000000" ]
}

for n in 1 2; do
  mkdir "$out/$n"
  if ! (cd "$out/$n" && cpack -G DEB --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1); then
    cat "$out/cpack.log"
  fi
  # The second package is made a little later, to see that no time of its making is in it.
  [ "$n" = 1 ] && sleep 1.1
done
deb="$(ls "$out"/1/deskforms_*.deb 2>/dev/null | head -n 1)"
check "cpack builds the package" [ -f "$deb" ]
[ -f "$deb" ] || { finish; exit 1; }
check "packaging again later gives the same bytes" cmp "$deb" "$out/2/$(basename "$deb")"
check "lintian --pedantic finds nothing" lintian_clean "$deb"

contents="$(dpkg-deb -c "$deb")"
depends="$(dpkg-deb -f "$deb" Depends)"
recommends="$(dpkg-deb -f "$deb" Recommends)"
for p in mouthclock panelclock burstpane timer tickboard; do
  check "$p in /usr/bin" grep -q " ./usr/bin/$p\$" <<<"$contents"
  check "$p has a desktop entry" grep -q " ./usr/share/applications/$p.desktop\$" <<<"$contents"
  check "$p has AppStream metadata" grep -q " ./usr/share/metainfo/io.github.deskforms.$p.metainfo.xml\$" <<<"$contents"
  for size in 16x16 32x32 48x48 64x64; do
    check "$p has a $size icon" grep -q " ./usr/share/icons/hicolor/$size/apps/$p.png\$" <<<"$contents"
  done
done
# Depends holds the libraries the binaries link and the font the font table finds first for
# every face; nothing the programs never open.
check "depends on libqt6widgets6" grep -q "libqt6widgets6" <<<"$depends"
check "depends on fonts-noto-cjk" grep -q "fonts-noto-cjk" <<<"$depends"
check "recommends fonts-arphic-ukai" grep -q "fonts-arphic-ukai" <<<"$recommends"
for unused in qt6-qpa-plugins fonts-arphic-uming fonts-arphic-gkai00mp fonts-wqy-microhei fonts-wqy-zenhei; do
  check "neither depends on nor recommends $unused" eval '! grep -q "$unused" <<<"$depends $recommends"'
done

root="$out/root"
dpkg-deb -x "$deb" "$root"
doc="$root/usr/share/doc/deskforms"
check "the copyright file is machine-readable" grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$doc/copyright"
check "the copyright file gives the MIT licence" grep -q '^License: Expat$' "$doc/copyright"
check "the changelog is gzip -9n" debian_gzip "$doc/changelog.gz"
check "the changelog is the package's version" eval 'zcat "$doc/changelog.gz" | head -n 1 | grep -q "^deskforms ($(dpkg-deb -f "$deb" Version))"'
for entry in "$root"/usr/share/applications/*.desktop; do
  check "$(basename "$entry") is a valid desktop entry" desktop-file-validate "$entry"
  # Each localised key in simplified and in traditional Chinese.
  for key in Name GenericName Comment Keywords; do
    grep -q "^$key=" "$entry" || continue
    for lang in zh_CN zh_TW; do
      check "$(basename "$entry") has $key[$lang]" grep -q "^$key\[$lang\]=." "$entry"
    done
  done
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  check "$(basename "$entry") names an icon it installs" [ -f "$root/usr/share/icons/hicolor/32x32/apps/$icon.png" ]
done
for meta in "$root"/usr/share/metainfo/*.xml; do
  check "$(basename "$meta") passes appstreamcli validate --pedantic without a note" appstream_clean validate "$meta"
  paragraphs="$(grep -c '<p>' "$meta")"
  for lang in zh_CN zh_TW; do
    check "$(basename "$meta") has a $lang name and summary" eval 'grep -q "<name xml:lang=\"$lang\">" "$meta" && grep -q "<summary xml:lang=\"$lang\">" "$meta"'
    check "$(basename "$meta") has each of its $paragraphs paragraphs in $lang" [ "$(grep -c "<p xml:lang=\"$lang\">" "$meta")" = "$paragraphs" ]
  done
done
check "the metadata, desktop entries and icons agree (appstreamcli validate-tree)" appstream_clean validate-tree "$root"
# Each page in its section, compressed as Debian does, and read by man without a warning (in
# UTF-8: the pages quote the Chinese captions).
# The Chinese pages beside them, under zh_CN, where man -L zh_CN finds them.
for page in man1/mouthclock.1 man1/panelclock.1 man1/timer.1 man1/tickboard.1 man6/burstpane.6 \
            zh_CN/man1/mouthclock.1 zh_CN/man1/panelclock.1 zh_CN/man1/timer.1 zh_CN/man1/tickboard.1 zh_CN/man6/burstpane.6; do
  file="$root/usr/share/man/$page.gz"
  check "$page.gz is installed, gzip -9n" debian_gzip "$file"
  check "man --warnings reads $page.gz without a word" eval '[ -z "$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)" ]'
done
for page in "1 mouthclock" "1 panelclock" "1 timer" "1 tickboard" "6 burstpane"; do
  check "man -L zh_CN $page shows the Chinese page" eval \
    'LANG=zh_CN.UTF-8 MANPATH="$root/usr/share/man" man -L zh_CN $page 2>/dev/null | grep -q "^名称"'
done
for bin in "$root"/usr/bin/*; do
  check "$(basename "$bin") has no RUNPATH or RPATH" eval '! readelf -d "$bin" | grep -q -E "\((RUNPATH|RPATH)\)"'
  check "$(basename "$bin") binds now" eval 'readelf -d "$bin" | grep -q -E "FLAGS.*\bNOW\b"'
done

start_x
launch "$root/usr/bin/tickboard"
check "a program from the package opens its window" [ "$(client_size)" = "312x213" ]
kill "$app_pid"
wait_exit

finish
