#!/usr/bin/env bash
# Builds the package of one commit twice, from two checkouts in two build folders, a while
# apart, as ./dev builds it, and compares the two .deb files byte for byte; where they differ,
# diffoscope shows how.  usage: packaging/check-reproducible.sh [COMMIT] [WORKDIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
commit="$(git -C "$here" rev-parse "${1:-HEAD}")"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"
# Folders of different names and lengths, checked out at different times.
dirs=("one/src:one/build" "second/source-tree:second/b")
for n in 1 2; do
  src="$work/${dirs[n-1]%%:*}" build="$work/${dirs[n-1]#*:}"
  rm -rf "$src" "$build"
  [ "$n" = 2 ] && sleep 2
  git clone -q --no-checkout "$here" "$src"
  git -C "$src" checkout -q --detach "$commit"
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
  (cd "$build" && cpack -G DEB >/dev/null)
  cp "$build"/deskforms_*.deb "$work/deskforms-$n.deb"
done
sha256sum "$work"/deskforms-1.deb "$work"/deskforms-2.deb
if cmp -s "$work/deskforms-1.deb" "$work/deskforms-2.deb"; then
  echo "reproducible: the two packages are the same bytes"
else
  echo "NOT reproducible:"
  if command -v diffoscope >/dev/null; then
    diffoscope "$work/deskforms-1.deb" "$work/deskforms-2.deb" || true
  else
    echo "(install diffoscope to see what differs)"
  fi
  exit 1
fi
