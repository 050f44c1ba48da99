#!/usr/bin/env bash
# Starts the real program on a virtual X display with a window manager, as a
# user's desktop runs it:
# - with DejaVu Sans as the only font, at scale 1 and 2, under a light theme and
#   under GTK's dark one: the window has its caption and size, no label's text
#   reaches past its designed width towards a box, and both themes give the
#   same picture; Alt+F4 to the window manager closes it, the program ends and
#   writes its folders to the configuration folder it was given;
# - with the GTK file dialogs of a GNOME desktop: Enter on Convert opens them,
#   and a name typed without extension over an existing OBJ file is asked about
#   before the file is replaced (No goes back to the dialog, Yes replaces it).
# Nothing outside a temporary folder is touched.
# Usage: real_window_check.sh PROGRAM [FOLDER]   (FOLDER keeps the screenshots)
set -euo pipefail
program=$(realpath "$1")
shots=${2:+$(realpath "$2")}
caption='velmora - Colobot model file to Wavefront obj converter'
open_title='Choose Colobot model file (from colobot2.dat).'
save_title='Save Wavefront .obj and .mtl file.'
dejavu=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

for tool in Xvfb xdotool openbox xprop import convert compare; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[[ -f "$dejavu" ]] || { echo "skipped: DejaVu Sans is not installed"; exit 77; }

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

mkdir -p "$work/home" "$work/config" "$work/runtime" "$work/fonts" "$work/out"
chmod 700 "$work/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE GTK_THEME FONTCONFIG_FILE
# GTK keeps its settings in memory and needs no session bus.
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 GIO_USE_VFS=local
# In a sanitizer build: what the system's libraries keep until exit is theirs.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$(dirname "$(realpath "$0")")/system_leaks.supp"

# A font configuration that knows one font: every family asked for is DejaVu Sans.
ln -s "$dejavu" "$work/fonts/"
cat >"$work/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$work/fonts</dir>
  <cachedir>$work/fontcache</cachedir>
</fontconfig>
EOF

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 30 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# The program starts only once the window manager manages the screen; a window
# mapped while it is still starting may never be shown.
openbox --startup "touch $work/wm-ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for 30 test -e "$work/wm-ready" || fail "openbox did not start: $(cat "$work/openbox.log")"

windows() {
    local id
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        echo "$(xdotool getwindowname "$id" 2>/dev/null) [$(xprop -id "$id" WM_CLASS 2>/dev/null | cut -d= -f2)]"
    done | tr '\n' '|'
}

# Sets window to the visible window titled $1 whose class is $2: Qt's windows
# are "velmora", GTK's "Velmora".
find_window() {
    local id
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$1" ]] || continue
        xprop -id "$id" WM_CLASS 2>/dev/null | grep -q ", \"$2\"\$" && { window=$id; return 0; }
    done
    return 1
}

# Waits for the window of find_window; $3 says what it is for the failure.
await_window() {
    wait_for 90 find_window "$1" "$2" ||
        fail "$3 did not appear; windows: $(windows); program output: $(cat "$work/program.log")"
}

# Gives window $1 the keyboard; $2 names it for the failure.
activate() {
    wait_for 30 xdotool windowactivate --sync "$1" || fail "${2:-window $1} could not be activated"
}

# Gives the keys after $1 to window $1.
keys_to() {
    local target=$1; shift
    activate "$target"
    xdotool key --clearmodifiers "$@"
}

type_to() {
    activate "$1"
    xdotool type --clearmodifiers --delay 30 "$2"
}

# Starts the program with the environment settings given; sets app.
start_program() {
    env QT_QPA_PLATFORM=xcb "$@" "$program" >"$work/program.log" 2>&1 &
    app=$!
    pids+=($app)
}

# Closes the main window with Alt+F4 and checks that the program ended and
# wrote its folders.
close_program() {
    keys_to "$1" alt+F4
    wait_for 60 eval '! kill -0 "$app" 2>/dev/null' || fail "the program did not end after Alt+F4"
    wait "$app" || fail "the program ended with status $?: $(cat "$work/program.log")"
    local settings="$work/config/Quillex/velmora.conf"
    [[ -f "$settings" ]] || fail "no settings file at $settings"
    grep -q '^ModDir=' "$settings" && grep -q '^ObjDir=' "$settings" ||
        fail "settings do not hold the two folders: $(cat "$settings")"
}

# Takes the picture of window $1's client area into $2 once it has stopped changing.
shoot() {
    import -window "$1" "$2"
    for ((i = 0; i < 100; i++)); do
        sleep 0.2
        import -window "$1" "$work/again.png"
        compare -metric AE "$2" "$work/again.png" null: 2>/dev/null && break
        mv "$work/again.png" "$2"
    done
    [[ -z "$shots" ]] || cp "$2" "$shots/"
}

# The right end of the light text in the area $2x$3+$4+$5 of picture $1,
# counted from the area's left edge; 0 when the area holds no text.
ink_end() {
    local box
    box=$(convert "$1" -crop "$2x$3+$4+$5" +repage -bordercolor black -border 1 -fuzz 25% -format '%@' info: 2>/dev/null)
    local width=${box%%x*} left=${box#*+}
    left=${left%%+*}
    ((width == 0)) && echo 0 || echo $((left - 1 + width))
}

# Each label of the middle row ends within its designed width ($3 pixels from
# $2), so that it stays clear of the box after it.
check_label() {
    local picture=$1 scale=$2 name=$3 left=$4 width=$5 box=$6
    local end
    end=$(ink_end "$picture" $(((box - left) * scale)) $((13 * scale)) $((left * scale)) $((32 * scale)))
    ((end > 0)) || fail "$name shows no text at scale $scale"
    ((end <= width * scale)) || fail "$name's text runs $end pixels, past its $((width * scale)) at scale $scale"
}

# Starts the program at Qt's scale factor $1 under the theme $3 with DejaVu
# Sans only, checks caption, client size $2 and labels, and closes it.
run_with_dejavu() {
    local scale=$1 size=$2 theme=$3
    local -a themeSettings=()
    [[ "$theme" == dark ]] && themeSettings=(QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark)
    rm -f "$work/config/Quillex/velmora.conf"
    start_program FONTCONFIG_FILE="$work/fonts.conf" QT_SCALE_FACTOR="$scale" "${themeSettings[@]}"
    await_window "$caption" velmora "the window at scale $scale, $theme theme"
    local main=$window
    xdotool getwindowgeometry "$main" | grep -q "Geometry: $size\$" ||
        fail "client size is not $size at scale $scale: $(xdotool getwindowgeometry "$main")"

    activate "$main" "the window"
    local picture="$work/window-scale$scale-$theme.png"
    shoot "$main" "$picture"
    check_label "$picture" "$scale" Label2 96 176 280
    check_label "$picture" "$scale" Label3 336 9 352
    if [[ "$theme" == dark ]]; then
        local differing
        differing=$(compare -metric AE "$work/window-scale$scale-light.png" "$picture" null: 2>&1) ||
            fail "the dark theme changes $differing pixels of the window at scale $scale"
    fi
    close_program "$main"
}

for scale in 1 2; do
    # On a denser screen the window keeps its proportions.
    size=$((409 * scale))x$((73 * scale))
    run_with_dejavu "$scale" "$size" light
    run_with_dejavu "$scale" "$size" dark
done

# A GNOME desktop: Qt shows GTK's file dialogs. The save dialog starts in the
# remembered OBJ folder, which holds s2.obj.
mkdir -p "$work/config/Quillex"
printf '[General]\nModDir=\nObjDir=%s/\n' "$work/out" >"$work/config/Quillex/velmora.conf"
{ head -c 8 /dev/zero; printf '\001\000\000\000'; head -c 272 /dev/zero; } >"$work/out/model.mod"  # one triangle
echo old >"$work/out/s2.obj"
start_program XDG_CURRENT_DESKTOP=GNOME
await_window "$caption" velmora "the window on a GNOME desktop"
main=$window
# Enter presses the focused button, Convert.
keys_to "$main" Return
await_window "$open_title" Velmora "GTK's open dialog after Enter on Convert"
keys_to "$window" ctrl+l
type_to "$window" "$work/out/model.mod"
keys_to "$window" Return
await_window "$save_title" Velmora "GTK's save dialog"
keys_to "$window" ctrl+a
type_to "$window" s2
keys_to "$window" Return
await_window "$save_title" velmora "the question before s2.obj is replaced"
keys_to "$window" Escape
await_window "$save_title" Velmora "GTK's save dialog after No"
[[ "$(cat "$work/out/s2.obj")" == old ]] || fail "s2.obj was replaced although the answer was No"
keys_to "$window" Return
await_window "$save_title" velmora "the question asked again"
keys_to "$window" alt+y
await_window velmora velmora "the outcome box"
keys_to "$window" Return
grep -q '^f 1/1 2/2 3/3' "$work/out/s2.obj" || fail "s2.obj was not replaced after Yes: $(head -c 200 "$work/out/s2.obj")"
close_program "$main"
grep -qx "ModDir=$work/out/" "$work/config/Quillex/velmora.conf" ||
    fail "the model's folder was not remembered: $(cat "$work/config/Quillex/velmora.conf")"

echo "real window check passed: \"$caption\" 409x73 (818x146 at scale 2), labels clear of the boxes in DejaVu Sans, the same under a dark theme, closed with Alt+F4, folders written; GTK dialogs ask before s2 replaces s2.obj"
