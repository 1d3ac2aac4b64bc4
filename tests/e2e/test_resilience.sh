#!/usr/bin/env bash
# The program on a desktop whose parts come and go: the tray host, the compositor and
# the sound server restarted while it runs; a second copy beside the first, each with
# its own reminder; and reminder texts that are long, empty, look like markup or run
# right to left, read back from the message through the accessibility bus as a screen
# reader would.
source "$(dirname "$0")/lib.sh" "$1"
# The accessibility bridge on whether or not a screen reader has asked for it.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_desktop tray compositor sound dbus
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.freedesktop.DBus.Properties.Set \
    org.a11y.Status IsEnabled "<true>" >/dev/null || e2e_fail "no accessibility bus"
e2e_start
MAIN=$(e2e_window main)
alive() { kill -0 "$PROGRAM_PID" 2>/dev/null || e2e_fail "the program ended ($1)"; }
main_visible() { xwininfo -id "$MAIN" 2>/dev/null | grep -q IsViewable; }
main_hidden() { ! main_visible; }
box_up() { e2e_notification; }
no_box() { ! box_up; }

# Plans a reminder $1 seconds ahead with the text on the clipboard pasted into the box.
plan_pasted() {
    local main=$(e2e_window main)
    xclip -selection clipboard -loops 1 -quiet <"$2" >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    sleep 0.2
    e2e_focus "$main"
    # The paste first: a long text can take a while to arrive, and the time is typed
    # only once it is in, so the reminder is still ahead when Start is pressed.
    e2e_client_click "$main" 401 313 30 175
    xdotool key ctrl+a BackSpace ctrl+v
    sleep 0.5
    e2e_client_click "$main" 401 313 25 125
    xdotool type --delay 40 "$(date -d "+$1 seconds" +%H:%M:%S)"
    e2e_client_click "$main" 401 313 70 277
}

# The texts of the message box, as the accessibility bus gives them, one per file.
read_box() {
    /usr/bin/python3 - "$PROGRAM_PID" "$E2E_TMP/read" <<'PY'
import os, sys, pyatspi
pid, out = int(sys.argv[1]), sys.argv[2]
def walk(node, found):
    try:
        role = node.getRole()
    except Exception:
        return
    if role in (pyatspi.ROLE_LABEL, pyatspi.ROLE_TEXT) and node.name:
        found.append(node.name)
    for child in node:
        if child is not None:
            walk(child, found)
desktop = pyatspi.Registry.getDesktop(0)
for app in desktop:
    if app is None or app.get_process_id() != pid:
        continue
    # The box is a part of the overlay's window: looked for at any depth.
    def box_in(node):
        try:
            if node.name == 'Notification' and node.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                return node
            for child in node:
                if child is not None:
                    hit = box_in(child)
                    if hit is not None:
                        return hit
        except Exception:
            pass
        return None
    for window in [box_in(app)]:
        if window is not None:
            found = []
            walk(window, found)
            os.makedirs(out, exist_ok=True)
            for i, text in enumerate(found):
                open(os.path.join(out, str(i)), 'w', encoding='utf-8').write(text)
            print('dialog role %s, %d texts' % (window.getRoleName(), len(found)))
            sys.exit(0)
print('no dialog: apps %s' % [(a.name, a.get_process_id()) for a in desktop if a is not None], file=sys.stderr)
sys.exit(1)
PY
}
# True when the box shows the text in file $1 whole.
box_shows() {
    local f
    rm -rf "$E2E_TMP/read"
    read_box || return 1
    for f in "$E2E_TMP/read"/*; do cmp -s "$f" "$1" && return 0; done
    return 1
}

# --- The tray host restarted -----------------------------------------------------------
e2e_minimize_answer_no
e2e_until 50 e2e_tray_icon || e2e_fail "no icon in the tray"
kill "$E2E_TRAY_PID"
e2e_until 50 e2e_no_tray_icon || e2e_fail "the icon outlived its tray host"
e2e_start_tray
e2e_until 50 e2e_tray_icon || e2e_fail "the icon did not come back to the new tray host"
e2e_shot tray-restarted
e2e_tray_menu 1
e2e_until 50 main_visible || e2e_fail "Show did not bring the window back"

# --- The compositor restarted --------------------------------------------------------------
kill "$E2E_COMPOSITOR_PID"
sleep 0.5
picom --backend xrender --no-fading-openclose >"$E2E_TMP/picom2.log" 2>&1 &
E2E_PIDS+=($!)
sleep 1
alive "compositor restart"
main_visible || e2e_fail "the window went away with the compositor"
e2e_shot compositor-restarted

# --- The sound server restarted: the chime reaches the new one ----------------------------
chime_heard() { # chime_heard NAME: clicks Play sound and records what the sink plays
    parecord --latency-msec=20 -d nullsink.monitor --channels=1 --rate=44100 --format=s16le "$E2E_TMP/rec.wav" 2>/dev/null &
    local recorder=$!
    E2E_PIDS+=($recorder)
    e2e_until 50 sh -c 'pactl list source-outputs short | grep -q .' || e2e_fail "the recorder did not start"
    sleep 1 # a recorder on a server just started misses its first few hundred ms
    e2e_client_click "$MAIN" 401 313 190 206
    sleep 1.5
    kill -INT "$recorder" 2>/dev/null || true
    sleep 0.3
    cp "$E2E_TMP/rec.wav" "$ARTIFACTS/$1.wav"
    local loud
    loud=$(e2e_loud_seconds "$E2E_TMP/rec.wav")
    e2e_log "$loud s of sound recorded"
    # Most of the chime's 0.83 s (its quiet tail is not counted).
    awk -v s="$loud" 'BEGIN { exit !(s > 0.5) }'
}
# A chime first, so that the program has a connection to the server to lose.
chime_heard before-restart || chime_heard before-restart || e2e_fail "no chime before the sound server's restart"
kill "$E2E_PULSE_PID"
e2e_until 50 sh -c '! pactl info' || e2e_fail "the sound server did not end"
e2e_client_click "$MAIN" 401 313 190 206 # Play sound, with no server
# Gone for longer than a sound library's own reconnection attempts (Qt's is one, after 3 s).
sleep 5
alive "sound server gone"
e2e_start_sound
# A second try only covers a recorder that missed the start on a busy machine.
chime_heard after-restart || chime_heard after-restart || e2e_fail "no chime on the restarted sound server"
alive "sound server restarted"
windows=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name . | wc -l)
[ "$windows" = 1 ] || e2e_fail "$windows windows after the sound server's restart (a message?)"

# --- Reminder texts --------------------------------------------------------------------------
python3 - "$E2E_TMP" <<'PY'
import sys
d = sys.argv[1]
words = ('Kettle', 'plates', 'teapot', 'conscience', 'morning')
long = ''
i = 0
while len(long) < 100000:
    long += words[i % len(words)] + ' '
    i += 1
cases = {
    'long': long[:99999] + '!',
    'empty': '',
    'markup': '<b>x</b> &amp; <i>y</i>',
    'rtl': '\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u0645\u0631\u062d\u0628\u0627',
}
for name, text in cases.items():
    open('%s/%s.txt' % (d, name), 'w', encoding='utf-8').write(text)
open('%s/empty.shown' % d, 'w').write('You had planned to do something')
PY
for case in markup rtl empty long; do
    shown="$E2E_TMP/$case.txt"
    [ "$case" = empty ] && shown="$E2E_TMP/empty.shown"
    plan_pasted 4 "$E2E_TMP/$case.txt"
    e2e_until 200 box_up || e2e_fail "no Notification box for the $case text"
    alive "$case text"
    e2e_shot "text-$case"
    e2e_until 50 box_shows "$shown" || e2e_fail "the box does not show the $case text whole"
    read -r _ _ bw bh <<<"$(e2e_geometry "$(box_up)")"
    e2e_log "$case: box ${bw}x${bh}, $(wc -m <"$shown") characters read back"
    xdotool windowactivate --sync "$(box_up)" key Return
    e2e_until 100 no_box || e2e_fail "the box for the $case text stayed up"
    e2e_until 50 main_visible || e2e_fail "the window did not come back after the $case text"
    e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up after the $case text"
done

# --- A second copy beside the first -----------------------------------------------------------
FIRST=$PROGRAM_PID
xdotool windowmove "$MAIN" 40 40
e2e_start
SECOND=$PROGRAM_PID
SECOND_MAIN=$(e2e_window main)
[ "$SECOND_MAIN" != "$MAIN" ] || e2e_fail "the second copy opened no window of its own"
xdotool windowmove "$SECOND_MAIN" 700 40
sleep 0.5
main_visible || e2e_fail "the first window went away when the second copy started"
e2e_plan_reminder "$(date -d '+7 seconds' +%H:%M:%S)" "second"
PROGRAM_PID=$FIRST
e2e_plan_reminder "$(date -d '+9 seconds' +%H:%M:%S)" "first"
e2e_shot two-copies
for pid in $SECOND $FIRST; do
    PROGRAM_PID=$pid
    e2e_until 150 box_up || e2e_fail "no Notification box in the copy $pid"
    printf 'second' >"$E2E_TMP/expect"
    [ "$pid" = "$FIRST" ] && printf 'first' >"$E2E_TMP/expect"
    e2e_until 50 box_shows "$E2E_TMP/expect" || e2e_fail "the copy $pid shows another text"
    e2e_shot "notification-$pid"
    xdotool windowactivate --sync "$(box_up)" key Return
    e2e_until 50 no_box || e2e_fail "the box of copy $pid stayed up"
done
for pid in $FIRST $SECOND; do kill -0 "$pid" || e2e_fail "copy $pid ended"; done
PROGRAM_PID=$SECOND
kill -TERM "$SECOND"
e2e_expect_exit 0
PROGRAM_PID=$FIRST
alive "the second copy's end"
main_visible || e2e_fail "the first window went with the second copy"
e2e_pass
