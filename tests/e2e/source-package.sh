# The Debian source package as a packager builds it: dpkg-buildpackage, source and binary, from a
# copy of the tree (with the nocheck profile: the tests have their own runs); lintian finds nothing
# in the result, and the binary package holds what a plain install puts under the prefix.
# usage: source-package.sh SOURCE_DIR BUILD_DIR
. "$(dirname "$0")/lib.sh"
src="$1" build="$2"
out="$(mktemp -d)"
trap 'cleanup; rm -rf "$out"' EXIT

# The tree as a clone has it: tracked files, and new ones not yet committed but not ignored; not
# a build folder of any name (one that holds a CMakeCache.txt), whose files no clone has.
mkdir "$out/deskforms"
# Each such folder as a pathspec that leaves it out.
mapfile -t skip < <(git -C "$src" ls-files --others --exclude-standard |
  sed -n 's|^\(.*/\)CMakeCache\.txt$|:(exclude)\1|p')
git -C "$src" ls-files -z --cached --others --exclude-standard -- . "${skip[@]}" |
  (cd "$src" && xargs -0 cp --parents -t "$out/deskforms")
jobs="$(nproc)"
(cd "$out/deskforms" && DEB_BUILD_OPTIONS="nocheck parallel=$jobs" dpkg-buildpackage -us -uc -Pnocheck >"$out/build.log" 2>&1)
built=$?
check "dpkg-buildpackage builds the source and binary packages ($built)" [ "$built" = 0 ] || tail -n 40 "$out/build.log"
changes="$(ls "$out"/deskforms_*.changes 2>/dev/null | head -n 1)"
deb="$(ls "$out"/deskforms_*.deb 2>/dev/null | head -n 1)"
[ -n "$changes" ] && [ -n "$deb" ] || { finish; exit 1; }
check "the build made a source package" eval 'ls "$out"/deskforms_*.dsc "$out"/deskforms_*.tar.* >/dev/null'

# Every tag, experimental and pedantic ones included; lintian itself must run to its end.
report="$(lintian -E -I --pedantic -i "$changes" 2>&1)"
st=$?
# debian/control declares what the oldest release it builds on takes (Debian 12: its policy and
# debhelper compat levels, the newest there; Priority and Rules-Requires-Root, which its lintian
# asks for). A newer lintian notes those as old, or as what dpkg now assumes: that note, for the
# very values declared, is let through (and shown); any other is a failure.
standards="$(sed -n 's/^Standards-Version: //p' "$src/debian/control")"
compat="$(sed -n 's/.*debhelper-compat (= \([0-9]*\)).*/\1/p' "$src/debian/control")"
levels="^(I: deskforms source: out-of-date-standards-version ${standards//./\\.} \\(|P: deskforms source: package-uses-old-debhelper-compat-version $compat\$|P: deskforms source: redundant-(priority-optional|rules-requires-root-no)-field )"
grep -E "$levels" <<<"$report" | sed 's/^/let through: /'
report="$(grep -v -E "$levels" <<<"$report")"
check "lintian -EI --pedantic finds nothing else in the .changes ($st)" eval '[ "$st" = 0 ] && ! grep -q "^[EWIPX]: " <<<"$report"' ||
  echo "$report"

# dh's package and a plain install hold the same files.
DESTDIR="$out/plain" cmake --install "$build" --prefix /usr >/dev/null
(cd "$out/plain" && find . -type f | sed 's|^\./|/|' | sort) >"$out/plain.list"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./|/|' | sort >"$out/deb.list"
check "dh's package holds the files of a plain install" diff -u "$out/plain.list" "$out/deb.list"
# dpkg-buildflags' hardening and the project's own go on the compiler's line once each: the line
# that compiles run.cpp, whatever the compiler is called (c++, or x86_64-linux-gnu-g++ as
# debhelper 14 names it).
line="$(grep -m1 -E ' -c [^ ]*/runtime/src/run\.cpp$' "$out/build.log")"
check "the build log shows the line that compiles run.cpp" [ -n "$line" ]
for flag in -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Werror=format-security "-ffile-prefix-map=$out/deskforms=."; do
  count="$(grep -o -- " $flag" <<<"$line" | wc -l)"
  check "$flag is passed once ($count)" [ "$count" = 1 ]
done
finish
