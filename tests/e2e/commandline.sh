# The command line as users and scripts meet it: --help and --version answer on stdout without a
# display and exit 0; the manual page documents what --help lists and says what it says of the
# program, and so does its Chinese page, section for section and item for item.
# usage: commandline.sh VERSION MANDIR PROGRAM... (pages as NAME.1, zh_CN/NAME.1, or as installed:
# man1/NAME.1.gz, zh_CN/man1/NAME.1.gz)
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8 LANG=C.UTF-8  # the messages below are the English ones
version="$1" mandir="$2"
shift 2
tmp="$(mktemp -d)"
# A page as text, from either layout: find_page DIR NAME OUT; prints its section.
find_page() {
  local page
  page="$(ls "$1/$2".[16] "$1"/man[16]/"$2".[16].gz 2>/dev/null | head -n 1)"
  [ -n "$page" ] || return 1
  case "$page" in *.gz) zcat "$page" >"$3"; page="${page%.gz}" ;; *) cp "$page" "$3" ;; esac
  echo "${page##*.}"
}
# The requests that make a page's outline, without their words.
outline() { grep -oE '^\.(TH|SH|SS|TP|IP|PP|P|LP|RS|RE)( |$)' "$1"; }
renders_cleanly() { [ -z "$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z "$1" 2>&1)" ]; }
for binary in "$@"; do
  p="$(basename "$binary")"
  bindir="$(dirname "$binary")"
  section="$(find_page "$mandir" "$p" "$tmp/$p.page")"
  check "$p has a manual page" [ -n "$section" ] || continue
  page="$tmp/$p.page"
  for opt in --help -h; do
    env -u DISPLAY -u WAYLAND_DISPLAY "$bindir/$p" "$opt" >"$tmp/out" 2>"$tmp/err"; st=$?
    check "$p $opt exits 0 with no display ($st)" [ "$st" = 0 ]
    check "$p $opt prints its usage on stdout" grep -q "^Usage: $p\$" "$tmp/out"
    check "$p $opt writes nothing on stderr" [ ! -s "$tmp/err" ]
  done
  check "$p --help points to its manual page" grep -q "See $p($section)" "$tmp/out"
  cp "$tmp/out" "$tmp/out.help"
  # Every option --help lists is in the page's OPTIONS section.
  options="$(sed -n '/^.SH OPTIONS/,/^.SH /p' "$page" | sed 's/\\-/-/g')"
  for opt in $(grep -oE '(^|[ ,])--?[a-z]+' "$tmp/out" | tr -d ' ,'); do
    check "$p's manual page documents $opt" grep -qe "$opt" <<<"$options"
  done
  # The page's NAME line and the usage say the same of the program.
  summary="$(sed -n 2p "$tmp/out" | sed 's/\.$//')"
  name_line="$(sed -n '/^.SH NAME/{n;p}' "$page" | sed 's/^.* \\- //')"
  check "$p's usage and manual page describe it alike" [ "${summary,,}" = "${name_line,,}" ]
  env -u DISPLAY "$bindir/$p" --version >"$tmp/out" 2>"$tmp/err"; st=$?
  check "$p --version exits 0 ($st)" [ "$st" = 0 ]
  check "$p --version names it and the version" [ "$(cat "$tmp/out")" = "$p (deskforms) $version" ]
  check "$p's manual page carries the version" grep -q "\"deskforms $version\"" "$page"
  # --help wins over other arguments wherever it stands; a write that fails is an error.
  env -u DISPLAY "$bindir/$p" --bogus --help >"$tmp/out" 2>&1; st=$?
  check "$p --bogus --help still answers ($st)" eval '[ "$st" = 0 ] && grep -q "^Usage: $p\$" "$tmp/out"'
  if [ -w /dev/full ]; then
    "$bindir/$p" --version >/dev/full 2>"$tmp/err"; st=$?
    check "$p --version into a full disk fails and says so ($st)" eval '[ "$st" = 1 ] && [ -s "$tmp/err" ]'
  fi
  # An argument it does not take: one line, and it starts as usual (here: finds no display).
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bindir/$p" --bogus >"$tmp/out" 2>"$tmp/err"; st=$?
  check "$p --bogus is ignored in one line, then it starts ($st)" \
    eval '[ "$(head -n 1 "$tmp/err")" = "$p: takes no command-line arguments; ignoring them" ] && grep -q "^$p: no display" "$tmp/err"'
  if command -v groff >/dev/null; then
    check "$p's manual page renders without warnings" renders_cleanly "$page"
  fi

  # The Chinese page: in the same section, the same options under 选项, a name line that whatis
  # reads (NAME \- words), and the English page's outline request for request.
  zh_section="$(find_page "$mandir/zh_CN" "$p" "$tmp/$p.zh")"
  check "$p has a Chinese manual page" [ -n "$zh_section" ] || continue
  zh="$tmp/$p.zh"
  check "$p's Chinese page is in section $section too" [ "$zh_section" = "$section" ]
  zh_options="$(sed -n '/^.SH 选项/,/^.SH /p' "$zh" | sed 's/\\-/-/g')"
  check "$p's Chinese page has a 选项 section" [ -n "$zh_options" ]
  for opt in $(grep -oE '(^|[ ,])--?[a-z]+' "$tmp/out.help" | tr -d ' ,'); do
    check "$p's Chinese page documents $opt" grep -qe "$opt" <<<"$zh_options"
  done
  zh_name="$(sed -n '/^.SH 名称/{n;p}' "$zh")"
  check "$p's Chinese page names it in Chinese ($zh_name)" eval '[[ "$zh_name" == "$p \\- "* ]] && grep -qP "[\\x{4e00}-\\x{9fff}]" <<<"$zh_name"'
  check "$p's Chinese page carries the version" grep -q "\"deskforms $version\"" "$zh"
  check "$p's Chinese page has the English one's sections, items and paragraphs" diff <(outline "$page") <(outline "$zh")
  if command -v groff >/dev/null; then
    check "$p's Chinese page renders without warnings" renders_cleanly "$zh"
  fi
done
finish
