#!/usr/bin/env bash
# The Windows installer used by hand, as a user of one machine would: the package opened
# as by a double-click shows its progress and then says that Tockly is installed, and
# starts it when the user ticks "Start Tockly now"; removing Tockly from the list of
# installed apps asks first (Cancel changes nothing), shows its progress and says that
# Tockly is removed. Every window the user sees is screenshot; its text is read back
# from the screen (OCR) and the keys and clicks go where the text is.
source "$(dirname "$0")/../lib.sh" "$1"
source "$(dirname "$0")/lib_wine.sh"

command -v tesseract >/dev/null || e2e_fail "tesseract is not installed (scripts/deps.sh)"
MSI=$(ls "$BUILD_DIR"/Tockly-*.msi)
VERSION=$(basename "$MSI" .msi | sed 's/^Tockly-//')
unix_path() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }

e2e_desktop compositor
LOCALAPPDATA=$(unix_path "$("$WINE" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')")
INSTALLED="$LOCALAPPDATA/Programs/Tockly/tockly.exe"
# Nothing of an earlier run.
"$WINE" msiexec /qn /x "$("$WINE" winepath -w "$MSI" | tr -d '\r')" >/dev/null 2>&1 || true
[ ! -e "$INSTALLED" ] || e2e_fail "Tockly is installed before the test"

setup_window() { xdotool search --all --onlyvisible --name '^Tockly Setup$' 2>/dev/null | awk 'NR == 1'; }
no_setup_window() { [ -z "$(setup_window)" ]; }

# The text of a window as read from the screen (3 times enlarged, grey), one line a line.
window_text() {
    e2e_grab_window "$1" "$E2E_TMP/window.png" || return 1
    /usr/bin/convert "$E2E_TMP/window.png" -resize 300% -colorspace Gray "$E2E_TMP/window-big.png"
    tesseract "$E2E_TMP/window-big.png" - 2>/dev/null | tr -s ' \t' ' '
}
# Screenshots the window as NAME and checks that every text given is read from it.
shot_reads() {
    local window=$1 name=$2 text read
    shift 2
    read=$(window_text "$window")
    cp "$E2E_TMP/window.png" "$ARTIFACTS/$name.png"
    printf '%s\n' "$read" >"$ARTIFACTS/$name.txt"
    for text in "$@"; do
        grep -qF -- "$text" <<<"$read" || e2e_fail "$name: '$text' not read (read: $(tr '\n' '|' <<<"$read"))"
    done
}
# Clicks the middle of a word of a window, found on the screen.
click_word() {
    local window=$1 word=$2 at
    e2e_grab_window "$window" "$E2E_TMP/window.png" || e2e_fail "no window to find '$word' in"
    /usr/bin/convert "$E2E_TMP/window.png" -resize 300% -colorspace Gray "$E2E_TMP/window-big.png"
    at=$(tesseract "$E2E_TMP/window-big.png" - tsv 2>/dev/null |
        awk -F'\t' -v w="$word" '$12 == w && !at { at = int(($7 + $9 / 2) / 3) " " int(($8 + $10 / 2) / 3) } END { print at }')
    [ -n "$at" ] || e2e_fail "no '$word' to click on"
    # shellcheck disable=SC2086
    xdotool mousemove --window "$window" $at click 1
}
# Screenshots the setup window while Windows Installer works, until `done` holds; the
# frames showing the progress window are kept as NAME.
watch_progress() {
    local name=$1 done=$2 n=0 w
    shift 2
    local started=$SECONDS
    while ! "$done" && [ $((SECONDS - started)) -lt 60 ]; do
        w=$(setup_window)
        [ -n "$w" ] && e2e_grab_window "$w" "$E2E_TMP/progress-$((n + 1)).png" && n=$((n + 1))
        sleep 0.05
    done
    "$done" || e2e_fail "$name: Windows Installer did not finish"
    local i read
    for ((i = 1; i <= n; i++)); do
        [ -f "$E2E_TMP/progress-$i.png" ] || continue
        /usr/bin/convert "$E2E_TMP/progress-$i.png" -resize 300% -colorspace Gray "$E2E_TMP/window-big.png"
        read=$(tesseract "$E2E_TMP/window-big.png" - 2>/dev/null | tr -s ' \t' ' ')
        if grep -qF -- "$1" <<<"$read"; then
            cp "$E2E_TMP/progress-$i.png" "$ARTIFACTS/$name.png"
            printf '%s\n' "$read" >"$ARTIFACTS/$name.txt"
            rm -f "$E2E_TMP"/progress-*.png
            e2e_log "$name: the progress window in $i of $n frames"
            return 0
        fi
    done
    e2e_fail "$name: no progress window reading '$1' in $n frames"
}
# Keys to a window, as the user types them once it has the focus (a window that never takes
# it, as one that has just closed, holds nothing up).
press() {
    local window=$1
    shift
    timeout 10 xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers "$@"
}
installed() { [ -f "$INSTALLED" ]; }
removed() { [ ! -e "$INSTALLED" ]; }
installed_process() { pgrep -f 'Programs.Tockly.tockly\.exe' | awk 'NR == 1'; }

# --- Install, as by a double-click on the package ------------------------------------------
"$WINE" start /unix "$MSI" >"$E2E_TMP/start.log" 2>&1 &
e2e_until 300 setup_window || e2e_fail "opening the package shows no window"
watch_progress 01-install-progress installed "Installing Tockly"
e2e_until 100 sh -c 'xdotool search --onlyvisible --name "^Tockly Setup$" | grep -q .' || e2e_fail "no window after the install"
sleep 1
SETUP=$(setup_window)
shot_reads "$SETUP" 02-installed "Tockly $VERSION has been installed" "Start Tockly now"
# The user ticks the box (Alt+S) and finishes (Enter).
press "$SETUP" alt+s
sleep 0.3
e2e_shot 03-start-ticked
press "$SETUP" Return
e2e_until 50 no_setup_window || e2e_fail "Finish left the setup window up"
e2e_until 600 installed_process || e2e_fail "Tockly did not start after the install"
PROGRAM_PID=$(installed_process)
E2E_PIDS+=($PROGRAM_PID)
e2e_wait_window main 600 || e2e_fail "the started Tockly shows no window"
MAIN=$(e2e_window main)
shot_reads "$MAIN" 04-started "Status: empty" "Enable sound notification"
press "$MAIN" alt+F4
e2e_until 100 sh -c '! kill -0 "$0"' "$PROGRAM_PID" || e2e_fail "Tockly did not end"

# --- The list of installed apps ---------------------------------------------------------------
apps_window() { xdotool search --all --onlyvisible --name '^Add/Remove Programs$' 2>/dev/null | awk 'NR == 1'; }
open_apps() {
    "$WINE" uninstaller >"$E2E_TMP/apps.log" 2>&1 &
    e2e_until 300 apps_window || e2e_fail "no list of installed apps"
    sleep 1
    APPS=$(apps_window)
}
# Picks Tockly in the list and presses Modify/Remove (Alt+M), as Wine's list names it.
remove_from_list() {
    click_word "$APPS" Tockly
    sleep 0.3
    press "$APPS" alt+m
    e2e_until 300 setup_window || e2e_fail "Remove shows no window"
    sleep 0.5
}
e2e_log "the list of installed apps"
open_apps
shot_reads "$APPS" 05-apps "Tockly" "$VERSION"

# First the user thinks better of it: Cancel changes nothing.
e2e_log "removing, then Cancel"
remove_from_list
SETUP=$(setup_window)
shot_reads "$SETUP" 06-remove-question "Remove Tockly from this computer?"
press "$SETUP" Escape
e2e_until 100 sh -c 'xdotool search --onlyvisible --name "^Tockly Setup$" | grep -q .' || e2e_fail "no window after Cancel"
sleep 0.5
SETUP=$(setup_window)
shot_reads "$SETUP" 07-remove-cancelled "Nothing has been changed"
press "$SETUP" Return
e2e_until 50 no_setup_window || e2e_fail "the cancelled removal's window stayed"
installed || e2e_fail "Cancel removed Tockly"

# Then removes it.
e2e_log "removing"
APPS=$(apps_window)
[ -n "$APPS" ] || e2e_fail "the list of installed apps went away"
remove_from_list
SETUP=$(setup_window)
press "$SETUP" Return # Remove, the default button
watch_progress 08-remove-progress removed "Removing Tockly"
sleep 1
SETUP=$(setup_window)
shot_reads "$SETUP" 09-removed "Tockly has been removed from this computer"
press "$SETUP" Return
e2e_until 50 no_setup_window || e2e_fail "the last window stayed"
[ ! -e "$(dirname "$INSTALLED")" ] || e2e_fail "left behind: $(ls -A "$(dirname "$INSTALLED")")"
[ -z "$("$WINE" uninstaller --list 2>/dev/null | tr -d '\r' | grep '|||Tockly$')" ] || e2e_fail "still in the apps list"
e2e_pass
