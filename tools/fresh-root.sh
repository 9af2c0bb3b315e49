#!/usr/bin/env bash
# Runs `./dev test` the way a new machine would: a brand-new Debian root of one suite holding only
# git, sudo and certificates, made with mmdebstrap from this machine's own archive, the current
# commit cloned into it, and the test run inside it as root (or, with --user, as a user who has
# sudo). Proves the set-up installs everything on that suite.
#
# usage: sudo tools/fresh-root.sh [--suite SUITE] [--cache] [--user] [--keep] [DIR] [-- CMD...]
#   --suite  bookworm (the default), trixie, sid, ...
#   --cache  start from a root that already holds the project's packages, kept as a tarball in
#            /var/cache/deskforms/roots (or $FRESH_ROOT_CACHE); made first when missing, when the
#            package part of ./dev changed or when it is a week old. CI's stage uses it.
#   DIR      where to make the root (must not exist or be empty; default: a new folder under /tmp)
#   --user   run as an ordinary user "dev" with password-less sudo instead of root
#   --keep   leave the root in place afterwards (it is removed by default)
#   after --, what to run inside the clone instead of "./dev test" (e.g. -- ./dev run mouthclock)
# The archive is the first one this machine's apt sources give for its own release (override with
# FRESH_ROOT_MIRROR=URI). Standard input is not read: the run inside gets /dev/null.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

suite=bookworm as_user=0 keep=0 cache=0 root="" cmd=(./dev test)
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) suite="${2:?--suite needs a suite}"; shift ;;
    --cache) cache=1 ;;
    --user) as_user=1 ;;
    --keep) keep=1 ;;
    --) shift; cmd=("$@"); break ;;
    -*) sed -n '2,/^set /{/^#/s/^# \{0,1\}//p}' "$0"; exit 2 ;;
    *) root="$1" ;;
  esac
  shift
done
[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: needs root (chroot and mounts)"; exit 2; }
command -v mmdebstrap >/dev/null || { echo "fresh-root.sh: needs mmdebstrap (apt-get install mmdebstrap)"; exit 2; }

# The archive this machine's apt is configured with: the first deb source of the host's own
# release, in deb822 (.sources) or one-line (.list) form.
archive_uri() {
  local codename files=() f
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v want="$codename" '
     # one-line form: deb [options] URI SUITE COMPONENT...
     FILENAME ~ /\.list$/ && $1 == "deb" {
       i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
       if ($(i + 1) == want) { print $i; done = 1; exit }
       next
     }
     # deb822 form: paragraphs of fields
     FNR == 1 { flush() }
     FILENAME ~ /\.sources$/ {
       if ($0 ~ /^[ \t]*$/) { flush(); next }
       if ($0 ~ /^[ \t]*#/) next
       f = tolower($1); sub(/:$/, "", f); $1 = ""; sub(/^ +/, "")
       field[f] = $0
     }
     END { if (!done) flush() }
     function flush() {
       if (field["types"] ~ /(^| )deb( |$)/ && tolower(field["enabled"]) != "no" &&
           (" " field["suites"] " ") ~ (" " want " ")) { split(field["uris"], u, " "); print u[1]; done = 1; exit }
       delete field
     }' "${files[@]}"
}
mirror="${FRESH_ROOT_MIRROR:-$(archive_uri || true)}"
[ -n "$mirror" ] || { mirror=http://deb.debian.org/debian; echo "fresh-root.sh: no archive found in this machine's apt sources; using $mirror"; }
# sid's and testing's Release files carry a Valid-Until a week ahead, which an archive snapshot or
# a slow mirror outlives; the stable releases' carry none.
aptopt=()
case "$suite" in sid|unstable|testing|forky|duke) aptopt=(--aptopt='Acquire::Check-Valid-Until "false"') ;; esac

commit="$(git -C "$here" rev-parse HEAD)"
if [ -n "$root" ]; then
  root="$(realpath -m "$root")"  # compared with /proc/*/root below
  mkdir -p "$root"
else
  root="$(mktemp -d "/tmp/fresh-root-$suite.XXXXXX")"
fi
chmod 755 "$root"  # apt's _apt user reads it
mounted=()

# Processes still running with their root in ours (a server a test left behind) would keep the
# mounts busy; they are ours, started inside, and end with it.
# A pass can miss a child forked meanwhile, so it goes on until a pass finds none.
end_inside() {
  local p r found pass
  for pass in 1 2 3 4 5 6 7 8 9 10; do
    found=0
    for p in /proc/[0-9]*; do
      r="$(readlink "$p/root" 2>/dev/null)" || continue
      if [ "$r" = "$root" ]; then kill -KILL "${p#/proc/}" 2>/dev/null; found=1; fi
    done
    [ "$found" -eq 0 ] && break
    sleep 0.2
  done
  return 0
}
unmount_all() {
  local i
  [ ${#mounted[@]} -gt 0 ] && end_inside
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -lR "${mounted[i]}" || true
  done
  mounted=()
}
on_exit() {
  local rc=$?
  unmount_all
  [ -n "${partial:-}" ] && rm -f "$partial"
  if [ "$keep" -eq 0 ] && [ -d "$root" ]; then
    # Nothing may still be mounted below the root before it goes; --one-file-system guards anyway.
    if findmnt -rno TARGET | grep -q "^$root/"; then
      echo "fresh-root.sh: something is still mounted under $root; leaving it"
    else
      rm -rf --one-file-system "$root"
    fi
  else
    echo "fresh-root.sh: the root stays in $root"
  fi
  exit "$rc"
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mount_all() {
  local fs
  for fs in proc sys dev; do
    mount --rbind "/$fs" "$root/$fs"
    mount --make-rslave "$root/$fs"
    mounted+=("$root/$fs")
  done
}

make_root() {
  echo "== making a Debian $suite root in $root from $mirror"
  mmdebstrap --variant=minbase --include=git,sudo,ca-certificates "${aptopt[@]}" "$suite" "$root" \
    "deb $mirror $suite main" </dev/null
}

# inside USER CMD...: runs CMD in ~/deskforms inside the root, with a clean environment and no input.
inside() {
  local user="$1" home; shift
  home="$([ "$user" = root ] && echo /root || echo "/home/$user")"
  local run=(env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
             TERM="${TERM:-dumb}" bash -c 'cd ~/deskforms && exec "$@"' bash "$@")
  local as=()
  [ "$user" = root ] || as=(--userspec="$user:$user")
  # In the background and waited for: a signal to this script is handled at once (bash holds a trap
  # until a foreground child ends), and the clean-up ends what runs inside.
  chroot "${as[@]}" "$root" "${run[@]}" </dev/null &
  wait "$!"
}

clone_into() {
  local home="$1"
  echo "== cloning $commit"
  rm -rf "$root$home/deskforms"
  git clone --quiet --no-checkout "$here" "$root$home/deskforms"
  git -C "$root$home/deskforms" checkout --quiet --detach "$commit"
}

# The cached root: the minbase root after the clone's `./dev setup` installed the project's
# packages and locales, without the clone. Its name carries the suite, the archive and a hash of the
# part of ./dev that says what to install, so a change there makes a new one.
cache_dir="${FRESH_ROOT_CACHE:-/var/cache/deskforms/roots}"
cache_file() {
  local key
  key="$( (echo "$suite $mirror"; sed -n '/^packages=(/,/^configure_and_build()/p' "$here/dev") | sha256sum | cut -c1-16)"
  echo "$cache_dir/$suite-$key.tar"
}
fill_from_cache() {
  local tarball
  tarball="$(cache_file)"
  mkdir -p "$cache_dir"
  exec 9>"$cache_dir/$suite.lock"
  flock 9  # another run making the same root: wait for it, then take its tarball
  if [ -f "$tarball" ] && [ -n "$(find "$tarball" -mtime -7)" ]; then
    echo "== a Debian $suite root with the project's packages, from $tarball"
    tar -C "$root" -xf "$tarball"
  else
    make_root
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    mount_all
    clone_into /root
    echo "== installing the project's packages inside (./dev setup)"
    inside root ./dev setup
    unmount_all
    chroot "$root" apt-get clean  # the package lists stay: ./dev asks them what the suite has
    partial="$tarball.partial"
    tar -C "$root" --exclude=./root/deskforms --exclude=./tmp/* -cf "$partial" .
    mv "$partial" "$tarball"; partial=""
    find "$cache_dir" -maxdepth 1 -name "$suite-*.tar" ! -path "$tarball" -delete
    echo "== cached the root as $tarball ($(du -h "$tarball" | cut -f1))"
  fi
  exec 9>&-
  return 0
}

start=$SECONDS
if [ "$cache" -eq 1 ]; then fill_from_cache; else make_root; fi
echo "== the root is ready after $((SECONDS - start)) s"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
mount_all

if [ "$as_user" -eq 1 ]; then
  chroot "$root" useradd --create-home --shell /bin/bash --groups sudo dev
  echo 'dev ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/dev"
  chmod 440 "$root/etc/sudoers.d/dev"
  user=dev home=/home/dev
else
  user=root home=/root
fi
# A root just made for the cache still holds the clone its set-up built; a fresh clone otherwise.
[ -d "$root$home/deskforms/.git" ] || clone_into "$home"
if [ "$as_user" -eq 1 ]; then chroot "$root" chown -R dev:dev "$home/deskforms"; fi

echo "== running ${cmd[*]} inside, as $user"
start=$SECONDS
status=0
inside "$user" "${cmd[@]}" || status=$?
echo "== ${cmd[*]} ended with status $status after $((SECONDS - start)) s"
exit "$status"
