#!/usr/bin/env bash
# Starts the real program on a virtual X display with a window manager, checks
# that its window appears with its caption and size, closes it as a user does
# (Alt+F4 to the window manager, which asks the window to close), and checks
# that the program ended and wrote its folders to the configuration folder it
# was given. Nothing outside a temporary folder is touched.
# Usage: real_window_check.sh PROGRAM
set -euo pipefail
program=$(realpath "$1")
caption='velmora - Colobot model file to Wavefront obj converter'

for tool in Xvfb xdotool openbox; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "real window check failed: $*" >&2; exit 1; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local seconds=$1; shift
    for ((i = 0; i < seconds * 10; i++)); do "$@" && return 0; sleep 0.1; done
    return 1
}

mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
unset WAYLAND_DISPLAY
# In a sanitizer build: what the system's libraries keep until exit is theirs.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$(realpath "$0")")/system_leaks.supp"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# The program starts only once the window manager manages the screen; a window
# mapped while it is still starting may never be shown.
openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 30 test -e "$work/wm-ready" || fail "openbox did not start: $(cat "$work/openbox.log")"
# Starts the program with Qt's scale factor $1, checks its window's caption and
# its client size $2, and closes it with Alt+F4.
run_and_close() {
    rm -f "$work/config/Quillex/velmora.conf"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$1 "$program" >"$work/program.log" 2>&1 &
    local app=$!
    pids+=($app)
    local window=
    find_window() { window=$(xdotool search --onlyvisible --name "^$caption\$" 2>/dev/null | head -n 1) && [[ -n "$window" ]]; }
    wait_for 60 find_window ||
        fail "no window captioned \"$caption\" at scale $1; windows: $(xdotool search --name . 2>/dev/null | while read -r w; do xdotool getwindowname "$w"; done | tr '\n' '|'); program output: $(cat "$work/program.log")"
    [[ "$(xdotool getwindowname "$window")" == "$caption" ]] || fail "caption is $(xdotool getwindowname "$window")"
    xdotool getwindowgeometry "$window" | grep -q "Geometry: $2\$" ||
        fail "client size is not $2 at scale $1: $(xdotool getwindowgeometry "$window")"

    wait_for 30 xdotool windowactivate --sync "$window" || fail "the window could not be activated"
    xdotool key --clearmodifiers alt+F4
    wait_for 60 eval '! kill -0 "$app" 2>/dev/null' || fail "the program did not end after Alt+F4"
    wait "$app" || fail "the program ended with status $?: $(cat "$work/program.log")"

    local settings="$work/config/Quillex/velmora.conf"
    [[ -f "$settings" ]] || fail "no settings file at $settings"
    grep -qx 'ModDir=' "$settings" && grep -qx 'ObjDir=' "$settings" ||
        fail "settings do not hold the two folders: $(cat "$settings")"
}

run_and_close 1 409x73
# On a denser screen the window keeps its proportions.
run_and_close 2 818x146
echo "real window check passed: \"$caption\" 409x73 (818x146 at scale 2) appeared, closed with Alt+F4, folders written"
