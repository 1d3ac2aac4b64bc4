#!/usr/bin/env bash
# Tray mode on a desktop whose panel hosts icons over D-Bus (StatusNotifierItem) and has
# no XEmbed tray: a watcher of our own on a private session bus. The item is named
# "Tockly", its tooltip is the hint, Activate and the menu's Show and Close work over
# com.canonical.dbusmenu, a reminder due in the tray brings the window back, and a
# watcher that comes up after the program, or comes back, is used from then on.
source "$(dirname "$0")/lib.sh" "$1"
source "$(dirname "$0")/lib_sni.sh"
e2e_desktop dbus

MAIN=""
start_program() {
    e2e_start
    MAIN=$(e2e_window main)
}
main_visible() { xwininfo -id "$MAIN" 2>/dev/null | grep -q IsViewable; }
main_hidden() { ! main_visible; }
registered_times() { grep -c "^registered .*StatusNotifierItem-$PROGRAM_PID-" "$WATCHER_LOG" || true; }
expect_prop() {
    local got
    got=$("${SNI[@]}" prop "$(item)" "$1") || e2e_fail "no property $1"
    [ "$got" = "$2" ] || e2e_fail "$1 is \"$got\", expected \"$2\""
}

# --- A watcher before the program ----------------------------------------------------
start_watcher
start_program
no_item || e2e_fail "an item before Minimize"
e2e_minimize_answer_no
e2e_until 50 main_hidden || e2e_fail "Minimize left the window up"
e2e_until 50 item || e2e_fail "no item registered after Minimize"
e2e_log "item $(item)"
expect_prop Id Tockly
expect_prop Title Tockly
expect_prop ToolTip Tockly
pixmaps=" $("${SNI[@]}" pixmaps "$(item)") "
for size in 16x16 22x22 32x32 44x44 48x48; do
    [[ "$pixmaps" == *" $size "* ]] || e2e_fail "no $size picture in the item:$pixmaps"
done
menu=$("${SNI[@]}" menu "$(item)" | tr '\n' ,)
[ "$menu" = "Show,Close," ] || e2e_fail "the menu reads \"$menu\""

# Activate (a left click) brings the window back and keeps the icon.
"${SNI[@]}" activate "$(item)"
e2e_until 50 main_visible || e2e_fail "Activate did not bring the window back"
sleep 0.3
item >/dev/null || e2e_fail "Activate took the item away"
# Show with the window up takes the icon away.
"${SNI[@]}" click "$(item)" Show
e2e_until 50 no_item || e2e_fail "Show left the item"
main_visible || e2e_fail "Show hid the window"

# Show from the tray brings the window back.
e2e_minimize_answer_no
e2e_until 50 main_hidden || e2e_fail "the second Minimize left the window up"
e2e_until 50 item || e2e_fail "no item after the second Minimize"
"${SNI[@]}" click "$(item)" Show
e2e_until 50 main_visible || e2e_fail "Show did not bring the window back"
e2e_until 50 no_item || e2e_fail "Show left the item"

# A reminder due in the tray: the hint names it; the confirmation brings the window back.
planned=$(date -d "+5 seconds" +%H:%M:%S)
e2e_plan_reminder "$planned" "Tea from the tray"
sleep 0.3
e2e_client_click "$MAIN" 401 313 197 277 # Minimize: planned, so no question
e2e_until 50 main_hidden || e2e_fail "Minimize with a reminder planned left the window up"
e2e_until 50 item || e2e_fail "no item with a reminder planned"
expect_prop ToolTip "Notification is planned at: $planned"
e2e_until 150 e2e_notification || e2e_fail "no Notification box"
e2e_shot notification_from_sni_tray
item >/dev/null || e2e_fail "the item left while the message is open"
box=$(e2e_notification)
xdotool windowactivate --sync "$box" key Return
e2e_until 50 main_visible || e2e_fail "the window did not come back after the confirmation"
e2e_until 50 no_item || e2e_fail "the item stayed after the confirmation"
e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up"
e2e_shot acknowledged

# The watcher goes and comes back (a panel restarted): the item is registered again.
e2e_minimize_answer_no
e2e_until 50 item || e2e_fail "no item before the watcher's restart"
stop_watcher
start_watcher
e2e_until 50 item || e2e_fail "the item did not come back to the restarted watcher"
main_hidden || e2e_fail "the window came up when the watcher restarted"

# Close from the menu ends the program with code 0 and takes the item away.
"${SNI[@]}" click "$(item)" Close
e2e_expect_exit 0
e2e_until 50 no_item || e2e_fail "the item outlived the program"

# --- A watcher after the program (a panel that comes up late) ------------------------
stop_watcher
start_program
start_watcher
e2e_minimize_answer_no
e2e_until 50 main_hidden || e2e_fail "Minimize did not hide into a watcher that came up late"
e2e_until 50 item || e2e_fail "the item did not register with a watcher that came up late"
expect_prop Title Tockly
[ "$(registered_times)" = 1 ] || e2e_fail "registered $(registered_times) times"
e2e_shot in_late_sni_tray
"${SNI[@]}" activate "$(item)"
e2e_until 50 main_visible || e2e_fail "Activate did not bring the window back"
e2e_pass
