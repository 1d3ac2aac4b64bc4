# The same table under one window manager (E2E_WM, set by test_wm_*.sh, which sources
# this): the accessible position of Start against its place on the screen over ten
# starts, then every box and the About window as the window manager sees
# them: title room, centred on the owner, transient for it, a dialog that cannot be
# minimized or maximized, the owner drawn in its usual colours, one task-bar entry; and
# About in view above the overlay of a reminder that fires while it is open, and above
# the main window after it. The "Notification" box, drawn inside the overlay: centred on
# the screen, one Enter acknowledging it, next to no processor while it waits, and never
# a dark screen without it whatever the window manager does to the overlay (WM_ACTIONS).
# A screenshot of each is kept. Where the window manager offers minimize whatever a window
# asks (BOXES_MINIMIZE_OFFERED=1), the check that boxes refuse it is left out.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh" "$1"
source "$(dirname "${BASH_SOURCE[0]}")/lib_wm.sh"
source "$(dirname "${BASH_SOURCE[0]}")/lib_boxes.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_desktop tray compositor dbus
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.freedesktop.DBus.Properties.Set \
    org.a11y.Status IsEnabled "<true>" >/dev/null || e2e_fail "no accessibility bus"
HIVE="$XDG_CONFIG_HOME/tockly/registry.reg"

# The Start button's position on the screen as the accessibility bus gives it, "X Y".
accessible_start() {
    /usr/bin/python3 - "$PROGRAM_PID" <<'PY'
import sys, time, pyatspi
pid = int(sys.argv[1])
def find(node):
    try:
        if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == 'Start':
            return node
        for child in node:
            if child is not None:
                found = find(child)
                if found:
                    return found
    except Exception:
        pass
    return None
for _ in range(100):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            button = find(app)
            if button:
                e = button.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                print(e.x, e.y)
                sys.exit(0)
    time.sleep(0.1)
sys.exit(1)
PY
}

# --- Starts: where the program believes Start is, and where it is ---------------------
# A stale position came from a race with the window manager's reparenting, which
# differs from one manager to the next: ten starts under each.
STARTS=10
for ((start = 1; start <= STARTS; start++)); do
    e2e_start
    MAIN=$(e2e_window main)
    read -r cx cy <<<"$(e2e_client_screen_origin "$MAIN" 401 313)"
    acc=$(accessible_start) || e2e_fail "Start not found on the accessibility bus (start $start)"
    [ "$acc" = "$((cx + 17)) $((cy + 258))" ] ||
        e2e_fail "start $start: Start is at $((cx + 17)) $((cy + 258)) on the screen, the accessibility bus says $acc"
    [ $start = "$STARTS" ] && break
    kill "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null || true
done
e2e_log "$STARTS start(s): Start's accessible position is its place on the screen"

FACE=($((cx + 25)) $((cy + 290))) # a point of Start's face that no box covers
LOOK=$(e2e_pixel "${FACE[@]}")
program_window() { # a visible window of the program titled $1, other than the main one
    xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "^$1\$" 2>/dev/null | grep -vx "$MAIN" | head -n1 | grep .
}
managed() { [ -n "$(boxes_prop "$1" _NET_FRAME_EXTENTS)" ] || xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state"; }
# One row: the window titled $2 (title of $3 characters) owned by $4; $1 names the shot.
row() {
    local shot=$1 title=$2 chars=$3 owner=$4 win why
    e2e_until 100 program_window "$title" || e2e_fail "$shot: no window titled \"$title\""
    win=$(program_window "$title")
    e2e_until 50 managed "$win" || true
    sleep 0.3 # the window manager's last word on the frame
    e2e_shot "$shot"
    local ignore=0 try
    [ "${BOXES_MINIMIZE_OFFERED:-0}" = 1 ] && ignore=1
    # A box that the window manager placed on its own puts itself back once framed; on a
    # busy machine that can come after the pause above, so the row is asked again a while.
    for try in 1 2 3 4 5 6 7 8 9 10; do
        why=$(BOXES_IGNORE_MINIMIZE=$ignore boxes_check "$win" "$title" "$owner" "$chars") && break
        sleep 0.2
    done
    [ -z "$why" ] || { e2e_shot "$shot-failed"; e2e_fail "$shot: $why"; }
    if [ "$owner" = "$MAIN" ]; then
        e2e_color_near "$(e2e_pixel "${FACE[@]}")" "$LOOK" ||
            e2e_fail "$shot: the main window changed its colours ($(e2e_pixel "${FACE[@]}"), was $LOOK)"
    fi
    ROW_WINDOW=$win
    e2e_log "$shot: placed, framed and owned as a box should be"
}
gone() { ! program_window "$1"; }

# WM_BOXES=0 leaves out the rows of the boxes that are windows of their own (About, the
# error report, the Minimize question), to look at the rest where those fail.
if [ "${WM_BOXES:-1}" = 1 ]; then
# --- About: Enter presses its focused Close -------------------------------------------
e2e_client_click "$MAIN" 401 313 321 277
row about About 5 "$MAIN"
xdotool key Return
e2e_until 50 gone About || e2e_fail "Enter on About's focused Close did not close it"

# --- The error report: settings that cannot be written --------------------------------
mkdir -p "$HIVE" # a folder where the settings file should be
e2e_client_click "$MAIN" 401 313 24 206
row error-report Tockly 6 "$MAIN"
xdotool key Return
e2e_until 50 gone Tockly || e2e_fail "the error report did not close"
rmdir "$HIVE"
fi

# --- "Notification" with a short, a 3 000- and a 100 000-character text ----------------
wm_write_texts
plan_pasted() {
    xclip -selection clipboard -loops 1 -quiet <"$1" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    e2e_focus "$MAIN"
    e2e_client_click "$MAIN" 401 313 25 125
    xdotool type --delay 40 "$(date -d "+${2:-3} seconds" +%H:%M:%S)"
    e2e_client_click "$MAIN" 401 313 30 175
    xdotool key ctrl+a BackSpace ctrl+v
    sleep 0.3
    e2e_client_click "$MAIN" 401 313 70 277
}
# The box, drawn in the middle of the darkened screen: its place as "X Y W H", the bounds
# of what is light there (the darkening and the dimmed windows are at most a third light).
# The screen's top and bottom rows are left out: a panel kept free of the overlay is light.
box_geometry() {
    /usr/bin/import -window root png:- 2>/dev/null |
        /usr/bin/convert - -crop 1280x700+0+50 +repage -colorspace gray -threshold 50% -format '%@' info: | sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\3 \4 \1 \2/' |
        awk '{ print $1, $2 + 50, $3, $4 }'
}
# One Enter, typed without the test giving any window the focus, acknowledges.
acknowledge() {
    xdotool key Return
    e2e_until 50 e2e_no_overlay || { e2e_shot "$1-not-acknowledged"; e2e_fail "$1: one Enter did not acknowledge"; }
}
for text in short 3000 100000; do
    plan_pasted "$E2E_TMP/text-$text"
    e2e_until 150 e2e_notification || e2e_fail "notification $text: no box in the middle of the screen"
    sleep 0.5 # the window manager's last word on the overlay
    e2e_shot "notification-$text"
    read -r bx by bw bh <<<"$(box_geometry)"
    e2e_log "notification $text: the box at $bx,$by ${bw}x$bh"
    [ $((bx + bw / 2 - 640)) -le 8 ] && [ $((640 - bx - bw / 2)) -le 8 ] &&
        [ $((by + bh / 2 - 400)) -le 8 ] && [ $((400 - by - bh / 2)) -le 8 ] ||
        e2e_fail "notification $text: the box at $bx,$by ${bw}x$bh is not centred on the screen"
    cpu=$(wm_cpu_percent 3)
    e2e_log "notification $text: ${cpu}% of a core while the box waits"
    awk -v c="$cpu" 'BEGIN { exit !(c < 2) }' || e2e_fail "notification $text: ${cpu}% of a core while the box waits"
    acknowledge "notification-$text"
done

# --- What the window manager may do to the overlay: never a dark screen without the box ---
# After each action the box is either on the screen, or the screen is light and turning to
# the main window (a click on it) brings the box back.
dark() { ! e2e_color_near "$(e2e_pixel "${FACE[@]}")" "$LOOK" 12; }
# The box in the middle of the screen, in the overlay given back at another size (i3's
# scratchpad gives windows back floating).
box_in_view() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^Tockly$' 2>/dev/null); do
        [ "$w" = "$MAIN" ] && continue
        [ "$(/usr/bin/import -window root -crop 80x16+600+392 -colorspace gray -format '%[fx:int(255*mean)]' info: 2>/dev/null)" -ge 140 ] &&
            return 0
    done
    return 1
}
reachable() {
    local action=$1
    sleep 1
    if e2e_notification >/dev/null; then
        e2e_log "$action: the box stayed on the screen"
    elif box_in_view; then
        e2e_shot "$action"
        e2e_log "$action: the box is on the screen in the overlay at $(e2e_geometry "$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^Tockly$' | grep -vx "$MAIN" | head -n1)")"
    elif dark; then
        e2e_shot "$action-dark"
        e2e_fail "$action: a dark screen without the box"
    else
        e2e_click "$MAIN" 200 20
        e2e_until 50 e2e_notification || { e2e_shot "$action-lost"; e2e_fail "$action: the box did not come back with the main window"; }
        e2e_log "$action: the box came back with the main window"
    fi
    acknowledge "$action"
}
ACTIONS=${WM_ACTIONS:-"minimize workspace"}
for action in $ACTIONS; do
    plan_pasted "$E2E_TMP/text-short"
    e2e_until 150 e2e_notification || e2e_fail "$action: no box"
    overlay=$(e2e_overlay)
    case "$action" in
    minimize) xdotool windowminimize "$overlay" ;;
    workspace) xdotool set_desktop_for_window "$overlay" 1 ;;
    scratchpad) i3-msg "[id=$overlay] move scratchpad" >/dev/null ;;
    esac
    reachable "$action"
done

# --- A reminder while About is open: About stays in view above the darkened screen ----
plan_pasted "$E2E_TMP/text-short" 5
e2e_client_click "$MAIN" 401 313 321 277
e2e_until 50 program_window About || e2e_fail "About did not open before the reminder"
about=$(program_window About)
e2e_until 150 e2e_overlay || e2e_fail "no overlay over About"
sleep 0.5
e2e_shot about-under-reminder
read -r ax ay <<<"$(e2e_client_screen_origin "$about" 310 231)"
about_white() { e2e_color_near "$(e2e_pixel $((ax + 295)) $((ay + 60)))" "255 255 255" 8; } # right of "Version: 3"
about_white || e2e_fail "About darkened by the overlay: its white reads $(e2e_pixel $((ax + 295)) $((ay + 60)))"
# The box, just below About: its OK clicked, whichever of the two has the focus.
read -r _ aby _ abh <<<"$(e2e_geometry "$about")"
below=$((aby + abh + 4))
read -r bx by bw bh <<<"$(/usr/bin/import -window root png:- 2>/dev/null |
    /usr/bin/convert - -crop "1280x$((760 - below))+0+$below" +repage -colorspace gray -threshold 50% -format '%@' info: |
    sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\3 \4 \1 \2/')"
[ -n "${bh:-}" ] && [ "$bh" -gt 40 ] || e2e_fail "no box to be seen beside About"
e2e_log "a reminder over About: the box at $bx,$((by + below)) ${bw}x$bh"
xdotool mousemove $((bx + bw - 50)) $((by + below + bh - 22)) click 1
e2e_until 50 e2e_no_overlay || e2e_fail "the overlay over About stayed"
sleep 0.5
e2e_shot about-after-reminder
# Still above the main window, whose face would show there otherwise.
about_white || e2e_fail "the main window came up over About: $(e2e_pixel $((ax + 295)) $((ay + 60)))"
boxes_transient_for "$about" "$MAIN" || e2e_fail "About does not belong to the main window again"
e2e_focus "$about"
xdotool key Return
e2e_until 50 gone About || e2e_fail "About did not close after the reminder"
e2e_log "a reminder over About: About stayed white above the overlay"

# --- Without a compositor: the screen dimmed all the same --------------------------------
# A picture of the screen taken as the overlay comes up, dimmed to 85/255: the desktop's
# background and the main window alike. Not where the window manager composites itself.
if [ "${WM_COMPOSITES:-0}" = 0 ]; then
    kill "${E2E_COMPOSITOR_PID:-}" 2>/dev/null || true
    sleep 1
    e2e_root_colour 192 128 64
    sleep 0.3
    DESKTOP=(40 40)
    WINDOW=($((cx + 6)) $((cy + 84))) # the main window's plain face, left of the status line
    desktop_before=$(e2e_pixel "${DESKTOP[@]}")
    window_before=$(e2e_pixel "${WINDOW[@]}")
    plan_pasted "$E2E_TMP/text-short"
    e2e_until 150 e2e_notification || e2e_fail "without a compositor: no box"
    sleep 0.5
    e2e_shot without-compositor
    dimmed() { # "R G B" before, after
        local b=($1) a=($2) i
        for i in 0 1 2; do
            e2e_color_near "${a[i]} 0 0" "$((b[i] * 85 / 255)) 0 0" 6 || return 1
        done
    }
    window_after=$(e2e_pixel "${WINDOW[@]}")
    desktop_after=$(e2e_pixel "${DESKTOP[@]}")
    e2e_log "without a compositor: main window $window_before -> $window_after, desktop $desktop_before -> $desktop_after"
    dimmed "$window_before" "$window_after" || e2e_fail "without a compositor the main window at $window_before became $window_after"
    dimmed "$desktop_before" "$desktop_after" || e2e_fail "without a compositor the desktop at $desktop_before became $desktop_after"
    acknowledge without-compositor
fi

if [ "${WM_BOXES:-1}" = 1 ]; then
# --- The Minimize question ------------------------------------------------------------
e2e_client_click "$MAIN" 401 313 197 277
row minimize-question "Reminder is not started" 23 "$MAIN"
xdotool key n
e2e_until 50 gone "Reminder is not started" || e2e_fail "the question did not close"
fi
e2e_pass
