# A Wayland desktop for the end-to-end tests, sourced after lib.sh: weston with its X11
# back end, nested as one window at 0,0 of a private Xvfb screen, so that xdotool's
# pointer and keys reach it and a screenshot of the X root is a screenshot of weston's
# output. Its background is one flat colour and it has no panel, so every pixel that is
# not the background belongs to a window of the program.
#
#   wl_desktop [kwin]           # Xvfb and weston (or KWin); sets WAYLAND_DISPLAY
#   wl_start                    # the program under QT_QPA_PLATFORM=wayland; PROGRAM_PID
#   wl_shot NAME                # the screen into $E2E_TMP/NAME.png
#   wl_windows NAME             # "X Y W H" around every window on that screenshot
#   wl_about_client NAME        # "X Y W H" of About's client area on it
#   wl_box NAME                 # "X Y W H RUNS" of a message box over the overlay on it

WL_BACKGROUND="192 128 64" # weston.ini's background-color below
WL_SIZE="1280 800"

wl_desktop() {
    start_xvfb "$E2E_TMP/xvfb.log" || { cat "$E2E_TMP/xvfb.log"; e2e_fail "Xvfb did not start"; }
    E2E_PIDS+=("$XVFB_PID")
    E2E_DISPLAY_NUM=$XVFB_DISPLAY_NUM
    export WAYLAND_DISPLAY=tockly-e2e
    read -r w h <<<"$WL_SIZE"
    if [ "${1:-}" = kwin ]; then
        # KWin places a dialog over the window it belongs to (weston places every new
        # window at random). It draws no background: the screen stays black. Its binary
        # carries a file capability that a container cannot grant, so that running it
        # fails there; a copy carries none.
        WL_BACKGROUND="0 0 0"
        cp /usr/bin/kwin_wayland "$E2E_TMP/kwin_wayland"
        "$E2E_TMP/kwin_wayland" --x11-display "$DISPLAY" --socket "$WAYLAND_DISPLAY" --width "$w" --height "$h" \
            --no-lockscreen --no-global-shortcuts --no-kactivities >"$E2E_TMP/kwin.log" 2>&1 &
        E2E_PIDS+=($!)
        e2e_until 150 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ||
            { cat "$E2E_TMP/kwin.log"; e2e_fail "KWin did not start"; }
        return
    fi
    # No on-screen keyboard popping up over the program when a text field takes the focus.
    cat >"$E2E_TMP/weston.ini" <<'EOF'
[core]
idle-time=0
[shell]
background-color=0xffc08040
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
[input-method]
path=
EOF
    weston --backend=x11-backend.so --width="$w" --height="$h" --socket="$WAYLAND_DISPLAY" \
        --config="$E2E_TMP/weston.ini" --idle-time=0 >"$E2E_TMP/weston.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_until 150 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ||
        { cat "$E2E_TMP/weston.log"; e2e_fail "weston did not start"; }
    # The desktop is up once its background is drawn (weston's first frame waits for
    # some input).
    e2e_until 150 wl_background_drawn || { cat "$E2E_TMP/weston.log"; e2e_fail "weston drew no background"; }
}
wl_background_drawn() { wl_pointer_aside && wl_is_background 640 400; }

# weston draws the pointer itself: it is kept in the corner, out of the measurements.
# A motion also has weston draw a frame it may be holding back.
wl_pointer_aside() { xdotool mousemove 1278 798 mousemove 1279 799; }

wl_start() {
    QT_QPA_PLATFORM=wayland "$PROGRAM" "$@" >"$E2E_TMP/program.log" 2>&1 &
    PROGRAM_PID=$!
    E2E_PIDS+=($PROGRAM_PID)
}

wl_shot() {
    wl_pointer_aside
    /usr/bin/import -window root "$E2E_TMP/$1.png" 2>/dev/null
}
wl_keep() { cp "$E2E_TMP/$1.png" "$ARTIFACTS/${2:-$1}.png"; }

wl_is_background() {
    local p
    p=$(/usr/bin/import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | sed -n '2p' |
        sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk '{printf "%d %d %d", $1, $2, $3}')
    [ "$p" = "$WL_BACKGROUND" ]
}

# One pixel of a screenshot as "R G B".
wl_pixel() {
    /usr/bin/convert "$E2E_TMP/$1.png" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | sed -n '2p' |
        sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk '{printf "%d %d %d\n", $1, $2, $3}'
}

# Analyses a screenshot; $1 the query (about), $2 the screenshot's name. Prints
# "X Y W H", nothing when there is no such region.
wl_analyse() {
    /usr/bin/convert "$E2E_TMP/$2.png" -depth 8 rgb:- | python3 -c '
import sys
query, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
bg = bytes(int(v) for v in sys.argv[4].split())
raw = sys.stdin.buffer.read()
row_len = width * 3
def row(y):
    return raw[y * row_len:(y + 1) * row_len]
def pixels(y):
    r = row(y)
    return [r[3 * x:3 * x + 3] for x in range(width)]
if query == "about":
    # The About window has a white client area with a dark grey line (51, 51, 51) down its left
    # edge and along its top: the longest such vertical line gives its corner.
    grey = b"\x33\x33\x33"
    runs = {}  # x: grey pixels ending at this row
    best = (0, 0, 0)  # length, x, bottom y
    for y in range(height):
        r, found, i = row(y), {}, 0
        while (i := r.find(grey, i)) >= 0:
            if i % 3:
                i += 1
                continue
            x = i // 3
            found[x] = runs.get(x, 0) + 1
            if found[x] > best[0]:
                best = (found[x], x, y)
            i += 3
        runs = found
    length, x0, y1 = best
    if length >= 100:
        y0 = y1 - length + 1
        top = pixels(y0)
        x1 = x0
        while x1 + 1 < width and top[x1 + 1] == grey:
            x1 += 1
        print(x0, y0, x1 - x0 + 1, length)
elif query == "box":
    # A message box over the darkened screen: the bounding box of the bright pixels (the
    # pointer in the corner left out), then the runs of columns in its title bar that
    # hold anything but the colour of the bar, each as "FIRST-LAST".
    bright = [(x, y) for y in range(height) for x, p in enumerate(pixels(y))
              if max(p) > 120 and not (x >= 1240 and y >= 760)]
    if bright:
        x0, x1 = min(x for x, _ in bright), max(x for x, _ in bright)
        y0, y1 = min(y for _, y in bright), max(y for _, y in bright)
        bar = pixels(y0 + 3)[x0 + 3]
        marked = sorted({x for y in range(y0 + 3, y0 + 18) for x, p in enumerate(pixels(y))
                         if x0 + 1 < x < x1 - 1 and p != bar})
        runs = []
        for x in marked:
            if runs and x - runs[-1][1] <= 6:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        print(x0, y0, x1 - x0 + 1, y1 - y0 + 1, " ".join(f"{a}-{b}" for a, b in runs))
' "$1" $WL_SIZE "$WL_BACKGROUND"
}
wl_windows() {
    local bg box
    bg="rgb($(tr ' ' , <<<"$WL_BACKGROUND"))"
    box=$(/usr/bin/convert "$E2E_TMP/$1.png" -fill "$bg" -draw "rectangle 1240,760 1279,799" \
        -bordercolor "$bg" -border 1 -fuzz 0 -trim -format '%w %h %X %Y' info: 2>/dev/null)
    read -r w h x y <<<"$box"
    # Nothing but the background trims down to one pixel.
    [ "$w" -gt 1 ] && echo "$((x - 1)) $((y - 1)) $w $h"
}
wl_about_client() { wl_analyse about "$1"; }
wl_box() { wl_analyse box "$1"; }

# Takes screenshot $1 and is true when its windows have the bounding box size $2 x $3,
# within two pixels (the program draws its frame; nothing is added to it).
wl_windows_sized() {
    local box w h
    wl_shot "$1"
    box=$(wl_windows "$1")
    [ -n "$box" ] || return 1
    read -r _ _ w h <<<"$box"
    [ $((w - $2)) -le 2 ] && [ $(($2 - w)) -le 2 ] && [ $((h - $3)) -le 2 ] && [ $(($3 - h)) -le 2 ]
}
# Takes screenshot $1 and is true when it shows nothing but the background.
wl_nothing_shown() { wl_shot "$1"; [ -z "$(wl_windows "$1")" ]; }
