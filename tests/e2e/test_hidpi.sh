#!/usr/bin/env bash
# The program on dense screens: at two device pixels a point (Xft.dpi 192, as a desktop
# sets it) and at one and a half (QT_SCALE_FACTOR=1.5) the main window, About and a
# notification come up at that scale, the main window centred on the screen and About
# over it, and the header picture at 2x is the generator's
# 2x drawing, not the 1x picture with its pixels doubled. Screenshots are kept.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop
GENERATED="$BUILD_DIR/resources/generated"

S=1
# A length of the forms, in device pixels at the scale under test.
px() { awk -v v="$1" -v s="$S" 'BEGIN { printf "%d", v * s + 0.5 }'; }
# Clicks a point of a window's client area given in the forms' units.
sclick() { e2e_client_click "$1" "$(px "$2")" "$(px "$3")" "$(px "$4")" "$(px "$5")"; }
# Whether a span (start $1, length $2) has its middle within 3 px of another's ($3, $4).
centred() { local d=$(((2 * $1 + $2) - (2 * $3 + $4))); [ ${d#-} -le 6 ]; }
set_xft_dpi() { xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1"$'\n'; }

run_at_scale() {
    local tag=$1 main about box planned w h
    e2e_start
    main=$(e2e_window main)
    read -r _ _ w h <<<"$(e2e_geometry "$main")"
    e2e_log "scale $S: main window ${w}x$h"
    [ "$w" -ge "$(px 401)" ] && [ "$h" -ge "$(px 313)" ] || e2e_fail "the main window is ${w}x$h at scale $S"
    # The program icon with its twice-as-large drawings too (256 px the largest).
    local icon
    icon=$(xprop -len 100000000 -id "$main" _NET_WM_ICON)
    grep -q "Icon (256 x 256)" <<<"$icon" || e2e_fail "no 256 px window icon at scale $S"
    sleep 1.2 # the caption's clock
    e2e_shot "main_$tag"

    sclick "$main" 401 313 321 277 # About
    e2e_wait_window about || e2e_fail "no About window at scale $S"
    about=$(e2e_window about)
    sleep 0.3
    local mx my mw mh ax ay aw ah
    read -r mx my mw mh <<<"$(e2e_geometry "$main")"
    read -r ax ay aw ah <<<"$(e2e_geometry "$about")"
    e2e_log "scale $S: main window at $mx,$my, About at $ax,$ay (${aw}x$ah)"
    centred "$mx" "$mw" 0 1280 && centred "$my" "$mh" 0 800 ||
        e2e_fail "the main window is not centred on the screen at scale $S"
    centred "$ax" "$aw" "$mx" "$mw" && centred "$ay" "$ah" "$my" "$mh" ||
        e2e_fail "About is not centred over the main window at scale $S"
    e2e_shot "about_$tag"
    sclick "$about" 310 231 152 197 # Close
    e2e_until 50 sh -c '! xdotool search --all --onlyvisible --pid "$0" --name "^About$"' "$PROGRAM_PID" ||
        e2e_fail "About did not close at scale $S"

    # Far enough ahead for the typing on a busy machine.
    planned=$(date -d "+8 seconds" +%H:%M:%S)
    e2e_focus "$main"
    sclick "$main" 401 313 25 125
    xdotool type --delay 40 "$planned"
    sclick "$main" 401 313 30 175
    xdotool key ctrl+a type --delay 10 "Scale $S"
    sclick "$main" 401 313 70 277 # Start
    e2e_until 150 e2e_notification || e2e_fail "no Notification at scale $S"
    sleep 0.3
    e2e_shot "notification_$tag"
    box=$(e2e_notification)
    xdotool windowactivate --sync "$box" key Return
    e2e_until 30 e2e_no_overlay || e2e_fail "the overlay stayed up at scale $S"
}

# --- Two device pixels a point ------------------------------------------------------------
S=2
set_xft_dpi 192
run_at_scale x2
MAIN=$(e2e_window main)
# The pictogram's corner of the header band, in device pixels, against the 2x drawing and
# against the 1x picture enlarged.
read -r ox oy <<<"$(e2e_client_screen_origin "$MAIN" "$(px 401)" "$(px 313)")"
/usr/bin/import -window root -crop "120x112+$ox+$oy" +repage "$E2E_TMP/on_screen.png"
/usr/bin/convert "$GENERATED/PNG_TOP_BG@2x.png" -crop 120x112+0+0 +repage "$E2E_TMP/drawn_2x.png"
/usr/bin/convert "$GENERATED/PNG_TOP_BG.png" -crop 60x56+0+0 +repage -filter point -resize 200% "$E2E_TMP/doubled.png"
# compare's exit status tells whether the pictures differ; the count is what matters.
differ() { { /usr/bin/compare -fuzz 2% -metric AE "$1" "$2" null: 2>&1 || true; } | cut -d' ' -f1; }
vs_2x=$(differ "$E2E_TMP/on_screen.png" "$E2E_TMP/drawn_2x.png")
vs_doubled=$(differ "$E2E_TMP/on_screen.png" "$E2E_TMP/doubled.png")
e2e_log "header at 2x: $vs_2x pixels off the 2x drawing, $vs_doubled off the doubled 1x picture"
cp "$E2E_TMP/on_screen.png" "$ARTIFACTS/header_x2.png"
[ "$vs_2x" -le 10 ] || e2e_fail "the header at 2x is not the 2x drawing ($vs_2x pixels differ)"
[ "$vs_doubled" -ge 100 ] || e2e_fail "the header at 2x looks like the 1x picture doubled"
kill "$PROGRAM_PID"
e2e_expect_exit 0

# --- One and a half ------------------------------------------------------------------------
S=1.5
set_xft_dpi 96
export QT_SCALE_FACTOR=1.5
run_at_scale x1.5
e2e_pass
