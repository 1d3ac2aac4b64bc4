#!/usr/bin/env bash
# The built-in theme on a real desktop: the main window and the About window in their
# drawn frames and the theme's colours; the window system's title of the main window
# stays "Tockly" while its drawn caption shows the ticking clock; dragging the caption
# moves the window; the drawn close box and Alt+F4 close as the window system's would.
source "$(dirname "$0")/lib.sh" "$1"
e2e_desktop
e2e_start
main=$(e2e_window main)

# A pixel of window $1 at its own x, y, as "R G B".
pixel_of() {
    local wx wy
    read -r wx wy _ _ <<<"$(e2e_geometry "$1")"
    e2e_pixel $((wx + $2)) $((wy + $3))
}
pixel_is() { e2e_color_near "$(pixel_of "$1" "$2" "$3")" "$4" 4; }
expect_pixel() {
    pixel_is "$1" "$2" "$3" "$4" || e2e_fail "$5: $(pixel_of "$1" "$2" "$3"), expected $4"
}
title_of() { xprop -id "$1" WM_NAME _NET_WM_NAME; }
caption_crop() {
    local wx wy
    read -r wx wy _ _ <<<"$(e2e_geometry "$main")"
    /usr/bin/import -window root -crop "200x28+$wx+$wy" -depth 8 rgb:- 2>/dev/null | md5sum
}

read -r mx my mw mh <<<"$(e2e_geometry "$main")"
[ "$mw" = 415 ] && [ "$mh" = 348 ] || e2e_fail "main window ${mw}x${mh}, expected 415x348"
xprop -id "$main" _MOTIF_WM_HINTS | grep -Eq '= 0x[0-9a-f]*[2367abef], 0x[0-9a-f]+, 0x0,' ||
    e2e_fail "the window system still decorates the main window: $(xprop -id "$main" _MOTIF_WM_HINTS)"

# The clock ticks in the drawn caption; the title task bars see stays the program's.
sleep 1.2
first=$(caption_crop)
sleep 1.1
second=$(caption_crop)
[ "$first" != "$second" ] || e2e_fail "the drawn caption does not tick"
for n in 1 2; do
    names=$(title_of "$main")
    [ "$(grep -c '= "Tockly"$' <<<"$names")" = 2 ] || e2e_fail "X title of the main window: $names"
    sleep 1.1
done
e2e_shot main

xdotool windowactivate --sync "$main"
sleep 0.3
expect_pixel "$main" 207 0 "111 110 106" "active caption bar, top"
expect_pixel "$main" 207 27 "70 69 66" "active caption bar, bottom"
expect_pixel "$main" 3 200 "55 54 51" "left border"
expect_pixel "$main" 207 347 "69 68 62" "outermost bottom edge"
# Client points (add 7, 28): background right of the status line, the Start button's
# outline and face, the ticked sound check box, the text box's outline.
expect_pixel "$main" $((7 + 300)) $((28 + 80)) "239 235 231" "window background"
expect_pixel "$main" $((7 + 27)) $((28 + 258)) "159 159 159" "button outline"
expect_pixel "$main" $((7 + 27)) $((28 + 259)) "232 232 232" "button face, top"
expect_pixel "$main" $((7 + 19)) $((28 + 200)) "240 118 70" "ticked check box"
expect_pixel "$main" $((7 + 117)) $((28 + 165)) "227 225 223" "edit box outer line"
expect_pixel "$main" $((7 + 117)) $((28 + 166)) "184 180 176" "edit box outline"

# Under the mouse the button turns orange.
xdotool mousemove --window "$main" $((7 + 60)) $((28 + 290))
e2e_until 20 pixel_is "$main" $((7 + 27)) $((28 + 259)) "249 165 132" ||
    e2e_fail "the Start button does not turn orange under the mouse"

# The About window, in its own drawn frame; the main window's bar turns inactive.
e2e_client_click "$main" 401 313 321 277
e2e_wait_window about 50 || e2e_fail "the About window did not open"
about=$(e2e_window about)
read -r ax ay aw ah <<<"$(e2e_geometry "$about")"
e2e_log "About at $ax,$ay over the main window at $mx,$my"
[ "$aw" = 324 ] && [ "$ah" = 266 ] || e2e_fail "About window ${aw}x${ah}, expected 324x266"
sleep 0.3
expect_pixel "$about" 162 0 "111 110 106" "About caption bar, top"
expect_pixel "$about" $((7 + 290)) $((28 + 150)) "255 255 255" "About client area"
expect_pixel "$main" 207 0 "88 88 85" "inactive caption bar, top"
expect_pixel "$main" 207 27 "62 60 57" "inactive caption bar, bottom"
e2e_shot about
# The drawn close box: 19 wide, right-aligned inside the border.
e2e_click "$about" $((aw - 7 - 10)) 14
e2e_until 30 sh -c "! xwininfo -id $about | grep -q IsViewable" || e2e_fail "the drawn close box did not close About"
e2e_until 30 pixel_is "$main" 207 0 "111 110 106" ||
    e2e_fail "the main window's caption bar did not turn active again"

# Dragging the caption moves the window.
read -r x0 y0 _ _ <<<"$(e2e_geometry "$main")"
xdotool mousemove $((x0 + 120)) $((y0 + 12)) mousedown 1
for step in 1 2 3 4 5 6; do
    sleep 0.1
    xdotool mousemove $((x0 + 120 + step * 20)) $((y0 + 12 + step * 10))
done
sleep 0.2
xdotool mouseup 1
e2e_until 20 sh -c "xwininfo -id $main | grep -q 'Absolute upper-left X:  $((x0 + 120))'" || true
read -r x1 y1 _ _ <<<"$(e2e_geometry "$main")"
e2e_log "caption dragged by 120,60: window moved from $x0,$y0 to $x1,$y1"
[ $((x1 - x0)) -ge 100 ] && [ $((y1 - y0)) -ge 40 ] || e2e_fail "the window did not follow the caption"
e2e_shot moved

xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
e2e_expect_exit 0
e2e_pass
