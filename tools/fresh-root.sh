#!/usr/bin/env bash
# Runs `./dev test` the way a new machine would: a brand-new Debian 12 root holding only git, sudo
# and certificates, the current commit cloned into it, and the test run inside it as root (or, with
# --user, as a user who has sudo). Proves the set-up installs everything; not part of CI.
#
# usage: sudo tools/fresh-root.sh [--user] [--keep] [DIR] [-- ./dev ARGS...]
#   DIR     where to make the root (must not exist or be empty; default: a new folder under /tmp)
#   --user  run as an ordinary user "dev" with password-less sudo instead of root
#   --keep  leave the root in place afterwards (it is removed by default)
#   after --, what to run instead of "./dev test" (e.g. -- ./dev run mouthclock)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

as_user=0 keep=0 root="" cmd=(./dev test)
while [ $# -gt 0 ]; do
  case "$1" in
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

commit="$(git -C "$here" rev-parse HEAD)"
[ -n "$root" ] || root="$(mktemp -d /tmp/fresh-root.XXXXXX)"
mounted=()

unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[i]}" 2>/dev/null || umount -lR "${mounted[i]}" || true
  done
  mounted=()
}
on_exit() {
  local rc=$?
  unmount_all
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
trap 'exit 130' INT TERM

echo "== making a Debian 12 root in $root"
mmdebstrap --variant=minbase --include=git,sudo,ca-certificates bookworm "$root"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

for fs in proc sys dev; do
  mount --rbind "/$fs" "$root/$fs"
  mount --make-rslave "$root/$fs"
  mounted+=("$root/$fs")
done

if [ "$as_user" -eq 1 ]; then
  chroot "$root" useradd --create-home --shell /bin/bash --groups sudo dev
  echo 'dev ALL=(ALL) NOPASSWD: ALL' >"$root/etc/sudoers.d/dev"
  chmod 440 "$root/etc/sudoers.d/dev"
  home=/home/dev
else
  home=/root
fi

echo "== cloning $commit"
git clone --quiet --no-checkout "$here" "$root$home/deskforms"
git -C "$root$home/deskforms" checkout --quiet --detach "$commit"
if [ "$as_user" -eq 1 ]; then chroot "$root" chown -R dev:dev "$home/deskforms"; fi

user="$([ "$as_user" -eq 1 ] && echo dev || echo root)"
echo "== running ${cmd[*]} inside, as $user"
start=$SECONDS
run=(env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM="${TERM:-dumb}"
     bash -c 'cd ~/deskforms && exec "$@"' bash "${cmd[@]}")
status=0
if [ "$as_user" -eq 1 ]; then
  chroot --userspec=dev:dev "$root" "${run[@]}" || status=$?
else
  chroot "$root" "${run[@]}" || status=$?
fi
echo "== ${cmd[*]} ended with status $status after $((SECONDS - start)) s"
exit "$status"
