# The command line as users and scripts meet it: --help and --version answer on stdout without a
# display and exit 0; the manual page documents what --help lists and says what it says of the
# program. usage: commandline.sh VERSION MANDIR PROGRAM... (pages as NAME.1 or NAME.1.gz)
. "$(dirname "$0")/lib.sh"
export LC_ALL=C.UTF-8 LANG=C.UTF-8  # the messages below are the English ones
version="$1" mandir="$2"
shift 2
tmp="$(mktemp -d)"
for binary in "$@"; do
  p="$(basename "$binary")"
  bindir="$(dirname "$binary")"
  page="$(ls "$mandir/$p".[16] "$mandir"/man[16]/"$p".[16].gz 2>/dev/null | head -n 1)"
  check "$p has a manual page" [ -n "$page" ] || continue
  case "$page" in *.gz) zcat "$page" >"$tmp/$p.page"; section="${page%.gz}" ;; *) cp "$page" "$tmp/$p.page"; section="$page" ;; esac
  section="${section##*.}" page="$tmp/$p.page"
  for opt in --help -h; do
    env -u DISPLAY -u WAYLAND_DISPLAY "$bindir/$p" "$opt" >"$tmp/out" 2>"$tmp/err"; st=$?
    check "$p $opt exits 0 with no display ($st)" [ "$st" = 0 ]
    check "$p $opt prints its usage on stdout" grep -q "^Usage: $p\$" "$tmp/out"
    check "$p $opt writes nothing on stderr" [ ! -s "$tmp/err" ]
  done
  check "$p --help points to its manual page" grep -q "See $p($section)" "$tmp/out"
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
    check "$p's manual page renders without warnings" eval '[ -z "$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z "$page" 2>&1)" ]'
  fi
done
finish
