#!/usr/bin/env bash
# The program in a Chinese and an American locale: a reminder typed into the picker in the
# locale's own time format ("14时30分05秒", "02:30:05 PM") is planned, the picker and the
# status line read that format as the accessibility bus gives them, and the "Notification" box comes up at the planned second.
# Screenshots of the main window in each locale: main-<locale>.png.
source "$(dirname "$0")/lib.sh" "$1"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
e2e_desktop dbus
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.freedesktop.DBus.Properties.Set \
    org.a11y.Status IsEnabled "<true>" >/dev/null || e2e_fail "no accessibility bus"

# The picker's text and the status line, one per line, as a screen reader reads them.
read_texts() {
    /usr/bin/python3 - "$PROGRAM_PID" <<'PY'
import sys, pyatspi
pid = int(sys.argv[1])
picker = status = None
def walk(node):
    global picker, status
    try:
        role, name = node.getRole(), node.name
    except Exception:
        return
    if role == pyatspi.ROLE_SPIN_BUTTON and name == 'Notification time':
        text = node.queryText()
        picker = text.getText(0, text.characterCount)
    elif role == pyatspi.ROLE_LABEL and name.startswith(('notification is planned', 'empty', 'reminder')):
        status = name
    for child in node:
        if child is not None:
            walk(child)
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.get_process_id() == pid:
        walk(app)
if picker is None or status is None:
    sys.exit(1)
print(picker)
print(status)
PY
}

executed() { [ "$(read_texts | sed -n 2p)" = "reminder is executed" ]; }

for locale in zh_CN.UTF-8 en_US.UTF-8; do
    export LC_ALL=$locale LANG=$locale
    tag=${locale%%.*}
    e2e_start
    main=$(e2e_window main)

    # The locale's own time format (%X), a few seconds ahead.
    planned_epoch=$(($(date +%s) + 12))
    planned=$(date -d "@$planned_epoch" +%X)
    e2e_log "$locale: planning a reminder for $planned"
    e2e_plan_reminder "$planned" "Tea in $tag"
    [ "$(date +%s)" -lt "$planned_epoch" ] || e2e_fail "$locale: planning took until the planned second"
    # Watched from now on, while the texts are read.
    rm -f "$E2E_TMP/fired"
    (e2e_until 300 e2e_notification &&
        date +%s.%N >"$E2E_TMP/fired") &
    E2E_PIDS+=($!)

    e2e_until 50 read_texts || e2e_fail "$locale: the accessibility bus gives no picker or status line"
    mapfile -t texts < <(read_texts)
    e2e_log "$locale: picker \"${texts[0]}\", status \"${texts[1]}\""
    [ "${texts[0]}" = "$planned" ] || e2e_fail "$locale: the picker reads \"${texts[0]}\", not \"$planned\""
    [ "${texts[1]}" = "notification is planned at $planned" ] || e2e_fail "$locale: the status line reads \"${texts[1]}\""
    read -r wx wy ww wh <<<"$(e2e_geometry "$main")"
    /usr/bin/import -window root -crop "${ww}x${wh}+$wx+$wy" +repage "$ARTIFACTS/main-$tag.png" 2>/dev/null

    e2e_until 300 test -s "$E2E_TMP/fired" || e2e_fail "$locale: no Notification box"
    delay=$(echo "$(cat "$E2E_TMP/fired") - $planned_epoch" | bc)
    e2e_log "$locale: Notification box up ${delay}s after the start of the planned second"
    # Never before the second; the bound after it leaves room for a loaded machine (the
    # widget tests hold the check to the second with the clock injected).
    awk -v d="$delay" 'BEGIN { exit !(d >= 0 && d < 5.0) }' || e2e_fail "$locale: fired ${delay}s from the planned second"
    box=$(e2e_notification)
    xdotool windowactivate --sync "$box" key Return
    e2e_wait_window main 50 || e2e_fail "$locale: the main window did not come back"
    e2e_until 50 executed || e2e_fail "$locale: the status line does not read \"reminder is executed\""

    kill "$PROGRAM_PID"
    e2e_until 50 sh -c '! kill -0 "$0" 2>/dev/null' "$PROGRAM_PID" || e2e_fail "$locale: the program did not end"
done
e2e_pass
