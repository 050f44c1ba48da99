#!/usr/bin/env bash
# Runs the native Windows window under Wine on a virtual X display and drives
# it through its real controls, dialogs and boxes with window_probe.exe:
# - the window opens with its caption, a client area of 409 x 73 at 96 dots
#   per inch and every control at its designed place with its text;
# - a range box beyond a single shows the overflow in the error box, before
#   any dialog;
# - Convert, a model path typed into the open dialog's file-name box and a
#   name without extension in the save dialog's write the OBJ and MTL files
#   that velmora-cli.exe writes for the same model, and the outcome box says so;
# - a broken model ends in the error box and writes nothing;
# - closing the window ends the program, and the registry then holds both
#   folders under HKEY_CURRENT_USER\Software\Quillex\velmora;
# - then a table of cases, each a function below: paths past 260 characters in
#   the dialogs, in a drop and in remembered folders; the focus after another
#   window and after a box; drops of one file, two files and a folder; the
#   labels' texts inside their controls at 96, 120 and 144 dots per inch.
# Wine's prefix stays in a folder beside velmora.exe, made once; nothing
# outside it and a temporary folder is touched.
# Usage: wine_window_check.sh VELMORA.EXE WINDOW_PROBE.EXE VELMORA-CLI.EXE [FOLDER [CASE...]]
#   (FOLDER keeps screenshots of the screen with the window at 96 and 144 dots
#   per inch and of each drop's answer; CASEs run only those of the table)
set -euo pipefail
program=$(realpath "$1")
probe_program=$(realpath "$2")
cli=$(realpath "$3")
shots=${4:+$(realpath "$4")}
only=("${@:5}")
caption='velmora - Colobot model file to Wavefront obj converter'
open_title='Choose Colobot model file (from colobot2.dat).'
save_title='Save Wavefront .obj and .mtl file.'
# The error box's caption is the program's title; the outcome box's is the same.
box_title=velmora
file_name_box=1148 # the file dialogs' file-name box
ok=1

for tool in Xvfb wine wineserver import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
    wineserver -k 2>/dev/null || true
    [[ -z "$xvfb" ]] || kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "wine window check failed: $*" >&2
    [[ -z "$shots" ]] || import -window root "$shots/failure.png" 2>/dev/null || true
    exit 1
}
trap 'echo "wine window check failed at line $LINENO: $BASH_COMMAND" >&2' ERR

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for ((i = 0; i < 300; i++)); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

folder=$(dirname "$program")/wine-window
mkdir -p "$folder/home"
export WINEPREFIX="$folder/prefix" HOME="$folder/home" WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d"
unset WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
# A server left from an earlier run may hold a display that is gone; the next
# one starts once it has ended.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
wine wineboot.exe </dev/null >/dev/null 2>&1 || true
wine reg delete 'HKCU\Software\Quillex' /f </dev/null >/dev/null 2>&1 || true
# The DPI of the screen, which Wine reads as it starts; 96 until a case says otherwise.
set_dpi() {
    local key
    for key in 'HKCU\Control Panel\Desktop' \
        'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f </dev/null >/dev/null 2>&1
    done
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
set_dpi 96

probe() { wine "$probe_program" "$@" </dev/null 2>/dev/null | tr -d '\r'; }
# Wine's drive Z: is the root folder.
windows_path() { echo "Z:${1//\//\\}"; }

# Waits for the window titled $1; $2 says what it is for the failure.
await() { probe wait "$1" 60 || fail "$2 did not appear"; }
# Checks that the box titled velmora shows $1, and presses its OK.
expect_box() {
    await "$box_title" "the box \"$1\""
    local text
    text=$(probe text "$box_title")
    grep -qxF "$1" <<<"$text" || fail "the box shows \"$text\", not \"$1\""
    probe press "$box_title" $ok
    probe gone "$box_title" 30 || fail "the box \"$1\" did not close"
}
# Types path $3 into the file-name box of dialog $1 and presses its button;
# $2 names the dialog for the failure.
choose() {
    await "$1" "$2"
    probe set "$1" $file_name_box "$3" || fail "no file-name box in $2"
    probe press "$1" $ok
    probe gone "$1" 30 || fail "$2 did not close with $3"
}

mkdir "$work/models" "$work/objs" "$work/reference"
# One triangle, and a model that ends in the middle of its first triangle.
{ head -c 8 /dev/zero; printf '\001\000\000\000'; head -c 272 /dev/zero; } >"$work/models/model.mod"
{ head -c 8 /dev/zero; printf '\002\000\000\000'; head -c 100 /dev/zero; } >"$work/models/broken.mod"
models=$(windows_path "$work/models")
objs=$(windows_path "$work/objs")

# Starts the window; with $1, the error box that shows $1 comes first, and its
# OK is pressed. Wine now and then loses a program at its start: it is started
# once more then.
start_window() {
    for attempt in 1 2; do
        wine "$program" </dev/null >"$work/program.log" 2>&1 &
        app=$!
        if [[ -n "${1:-}" ]] && probe wait "$box_title" 60; then
            expect_box "$1"
        fi
        probe wait "$caption" 60 && return
        kill "$app" 2>/dev/null || true
        [[ $attempt -eq 1 ]] || fail "the window did not appear: $(cat "$work/program.log")"
    done
}
# Closes the window and waits for the program's end.
close_window() {
    probe close "$caption"
    for ((i = 0; i < 300; i++)); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    ! kill -0 "$app" 2>/dev/null || fail "the program did not end after its window closed"
}
start_window

# The window as designed, at 96 dots per inch.
probe tree "$caption" >"$work/tree"
cat >"$work/expected-tree" <<'TREE'
client 409 73
0 Static 0 60 409 13 "velmora by Quillex"
0 Static 96 32 176 13 "Convert only triangles with range from"
0 Static 336 32 9 13 "to"
101 Button 8 8 75 25 "Convert."
0 msctls_progress32 96 8 305 16 ""
102 Button 8 40 75 25 "Info."
103 Edit 280 32 49 21 "0"
104 Edit 352 32 49 21 "100"
TREE
diff "$work/expected-tree" "$work/tree" >&2 || fail "the window's controls are not where they belong"
import -window root "$work/window.png"
[[ -z "$shots" ]] || cp "$work/window.png" "$shots/wine-window.png"

# A range beyond a single: the error box, before any dialog.
probe set "$caption" 103 1e39
probe press "$caption" 101
expect_box "Floating point overflow."
probe set "$caption" 103 0

# A conversion through the dialogs; the save dialog adds ".obj".
probe press "$caption" 101
choose "$open_title" "the open dialog" "$models\\model.mod"
choose "$save_title" "the save dialog" "$objs\\s2"
expect_box "Converting done."
wine "$cli" -q -o "$(windows_path "$work/reference")\\s2.obj" "$models\\model.mod" </dev/null >/dev/null 2>&1 ||
    fail "velmora-cli.exe did not convert the model"
for file in s2.obj s2.mtl; do
    cmp "$work/reference/$file" "$work/objs/$file" >&2 || fail "$file differs from velmora-cli.exe's"
done

# A broken model.
probe press "$caption" 101
choose "$open_title" "the open dialog" "$models\\broken.mod"
choose "$save_title" "the save dialog" "$objs\\broken"
expect_box "Read beyond end of file."
[[ ! -e "$work/objs/broken.obj" ]] || fail "the broken model left broken.obj"

# Closing ends the program, which has written both folders.
close_window
wine reg query 'HKCU\Software\Quillex\velmora' </dev/null 2>/dev/null | tr -d '\r' >"$work/registry"
grep -qF "ModDir    REG_SZ    $models\\" "$work/registry" &&
    grep -qF "ObjDir    REG_SZ    $objs\\" "$work/registry" ||
    fail "the registry does not hold both folders: $(cat "$work/registry")"


# The cases of the table, each from a window started afresh and closed at its end.
# A path of well over 260 characters, which the dialogs of old could not take.
deep="$work/models/$(printf 'a%.0s' {1..60})/$(printf 'b%.0s' {1..60})/$(printf 'c%.0s' {1..60})/$(printf 'd%.0s' {1..60})/$(printf 'e%.0s' {1..40})"
mkdir -p "$deep" "$work/drop-folder"
cp "$work/models/model.mod" "$deep/deep.mod"
deep_model=$(windows_path "$deep/deep.mod")
# An existing folder of 257 characters.
near="$work/models/n"
near="$near$(printf 'n%.0s' $(seq $((257 - ${#near} - 2))))"
mkdir -p "$near"
cp "$work/models/model.mod" "$near/near.mod"
[[ ${#deep_model} -gt 300 && ${#near} -eq 255 ]] || fail "the folders are not as long as meant"
registry_key='HKCU\Software\Quillex\velmora'
# Makes ModDir the value of type $1 with data $2 for the next start.
remember() {
    wine reg add "$registry_key" /v ModDir /t "$1" /d "$2" /f </dev/null >/dev/null 2>&1 ||
        fail "the registry did not take ModDir"
}
# A conversion through both dialogs from model $1 (Windows path) to name $2 in objs.
convert_through_dialogs() {
    probe press "$caption" 101
    choose "$open_title" "the open dialog" "$1"
    choose "$save_title" "the save dialog" "$objs\\$2"
    expect_box "Converting done."
    [[ -s "$work/objs/$2.obj" ]] || fail "no $2.obj"
}
# A screenshot, once what just opened has been painted.
shot() { [[ -z "$shots" ]] || { sleep 1 && import -window root "$shots/$1.png"; }; }
drop_one='Drop one model file on the window to convert it.'

case_typed_long_path() {
    start_window
    convert_through_dialogs "$deep_model" typed
    close_window
}
case_drop_from_a_deep_folder_then_restart() {
    start_window
    probe drop "$caption" "$deep_model" || fail "the drop did not reach the window"
    await "$save_title" "the save dialog after a drop"
    shot drop-one-file
    choose "$save_title" "the save dialog" "$objs\\dropped"
    expect_box "Converting done."
    close_window
    start_window
    convert_through_dialogs "$models\\model.mod" after-deep-drop
    close_window
}
case_remembered_folder_of_257() {
    remember REG_SZ "$(windows_path "$near")\\"
    start_window
    convert_through_dialogs "$(windows_path "$near")\\near.mod" after-257
    close_window
}
case_remembered_folder_of_2000() {
    remember REG_SZ "Z:\\$(printf 'f%.0s' {1..1996})\\"
    start_window
    convert_through_dialogs "$models\\model.mod" after-2000
    close_window
}
case_remembered_folder_that_is_a_number() {
    remember REG_DWORD 318
    start_window "Invalid data type for 'ModDir'"
    convert_through_dialogs "$models\\model.mod" after-number
    close_window
}
# The id of the window's control with the focus, once it is $1 or after five
# seconds: the window takes the focus back as its activation ends.
focus_settles_on() {
    local focus
    for ((i = 0; i < 50; i++)); do
        focus=$(probe focus "$caption")
        [[ $focus != "$1" ]] || break
        sleep 0.1
    done
    echo "$focus"
}
case_focus_after_another_window() {
    start_window
    probe keys "$caption" tab tab tab
    [[ $(focus_settles_on 104) == 104 ]] || fail "Tab three times did not reach the upper range box"
    probe elsewhere "$caption" || fail "the probe's window did not become active"
    local focus
    focus=$(focus_settles_on 104)
    [[ $focus == 104 ]] || fail "after another window, the focus is on $focus, not on the upper range box"
    close_window
}
case_focus_after_a_box() {
    start_window
    probe keys "$caption" enter
    await "$open_title" "the open dialog after Enter"
    probe keys "$open_title" escape
    probe gone "$open_title" 30 || fail "the open dialog did not close with Escape"
    probe press "$caption" 102
    expect_box "Made by Quillex"
    local focus
    focus=$(focus_settles_on 102)
    [[ $focus == 102 ]] || fail "after the box, the focus is on $focus, not on Info"
    probe keys "$caption" enter
    expect_box "Made by Quillex"
    close_window
}
case_drop_of_two_files() {
    start_window
    probe drop "$caption" "$models\\model.mod" "$models\\broken.mod"
    await "$box_title" "the answer to two files"
    shot drop-two-files
    expect_box "$drop_one"
    close_window
}
case_drop_of_a_folder() {
    start_window
    probe drop "$caption" "$(windows_path "$work/drop-folder")"
    await "$box_title" "the answer to a folder"
    shot drop-folder
    expect_box "$drop_one"
    close_window
}
# Each label's text, as drawn, lies on one line inside its control with a
# margin at its end of a pixel at 96 dots per inch (two at 144).
case_labels_fit_at_96_120_and_144_dpi() {
    local dpi id width first last lines margin
    for dpi in 96 120 144; do
        set_dpi "$dpi"
        start_window
        margin=$(((dpi + 48) / 96))
        while read -r id width first last lines; do
            ((first >= 0 && last <= width - 1 - margin && lines == 1)) ||
                fail "at $dpi dots per inch the label $id of $width pixels has its text from $first to $last in $lines lines"
        done < <(probe ink "$caption")
        shot "window-$dpi-dpi"
        close_window
    done
    set_dpi 96
}

cases=(
    typed_long_path
    drop_from_a_deep_folder_then_restart
    remembered_folder_of_257
    remembered_folder_of_2000
    remembered_folder_that_is_a_number
    focus_after_another_window
    focus_after_a_box
    drop_of_two_files
    drop_of_a_folder
    labels_fit_at_96_120_and_144_dpi
)
# Every case runs, also after one has failed; Wine starts afresh after a failure.
failed=()
for name in "${cases[@]}"; do
    [[ ${#only[@]} -eq 0 || " ${only[*]} " == *" $name "* ]] || continue
    echo "case $name"
    wine reg delete "$registry_key" /f </dev/null >/dev/null 2>&1 || true
    set +e
    trap - ERR
    (
        set -e
        "case_$name"
    )
    status=$?
    trap 'echo "wine window check failed at line $LINENO: $BASH_COMMAND" >&2' ERR
    set -e
    if [[ $status -ne 0 ]]; then
        failed+=("$name")
        [[ -z "$shots" || ! -e "$shots/failure.png" ]] || mv "$shots/failure.png" "$shots/failure-$name.png"
        set_dpi 96
    fi
done
[[ ${#failed[@]} -eq 0 ]] || { echo "wine window check failed in: ${failed[*]}" >&2; exit 1; }

echo "wine window check passed: \"$caption\" 409x73 with its controls in place, the overflow and the broken model in the error box, a conversion through the dialogs equal to velmora-cli.exe's, both folders in the registry, and the cases ${cases[*]}"
