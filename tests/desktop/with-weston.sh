# Runs a command under a private headless Wayland compositor, with Qt's Wayland platform.
set -u
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --socket=wl-forms --idle-time=0 --no-config >"$XDG_RUNTIME_DIR/weston.log" 2>&1 &
weston_pid=$!
trap 'kill $weston_pid 2>/dev/null; rm -rf "$XDG_RUNTIME_DIR"' EXIT
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/wl-forms" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/wl-forms" ] || { echo "weston did not start"; cat "$XDG_RUNTIME_DIR/weston.log"; exit 1; }
export WAYLAND_DISPLAY=wl-forms QT_QPA_PLATFORM=wayland
"$@"
