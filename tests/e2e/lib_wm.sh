# Window managers for the end-to-end tests, sourced after lib.sh: E2E_WM names the one
# that e2e_desktop starts (openbox when unset). Each runs without a session manager, and
# with its own defaults except where those cover the screen or take the tray (i3,
# fluxbox: a small config of ours). None composites but mutter, which always does (OpenGL
# on llvmpipe here; picom then finds the compositor's place taken and exits); kwin_x11
# composites the same way when the test sets KWIN_COMPOSE=O2. mutter and kwin_x11 talk to
# a D-Bus session: one is started here when the desktop has none, as without it they
# autolaunch a bus of their own that outlives the test.
#
#   source "$(dirname "$0")/lib_wm.sh"
#   E2E_WM=xfwm4 e2e_desktop ...
#
# sway is not a window manager of the X desktop but a Wayland compositor nested in it:
# e2e_start_sway, in place of e2e_desktop.

e2e_start_wm() {
    local wm=${E2E_WM:-openbox}
    case "$wm" in
    mutter | kwin_x11)
        if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
            eval "$(dbus-launch --sh-syntax)"
            E2E_PIDS+=("$DBUS_SESSION_BUS_PID")
        fi
        ;;
    i3)
        # Without a config i3 takes the system's: a bar along the bottom that holds the
        # tray, a status program, and a first-run wizard.
        printf '# i3 config file (v4)\nfont pango:DejaVu Sans 8\n' >"$E2E_TMP/i3.config"
        ;;
    fluxbox)
        # By default fluxbox shows a tool bar with a tray of its own (trayer then gets no
        # icons) and a box saying it could not set the wallpaper. It overwrites an init
        # file given with -rc, but keeps the one in its folder.
        mkdir -p "$HOME/.fluxbox"
        printf '%s\n' 'session.configVersion: 13' 'session.screen0.toolbar.visible: false' \
            'session.screen0.toolbar.tools: clock' 'session.screen0.workspaces: 1' \
            "session.styleOverlay: $HOME/.fluxbox/overlay" >"$HOME/.fluxbox/init"
        echo 'background: none' >"$HOME/.fluxbox/overlay"
        ;;
    esac
    case "$wm" in
    # exec: E2E_WM_PID is the manager's own, not that of the shell around it.
    openbox) exec openbox --sm-disable ;;
    xfwm4) exec xfwm4 --compositor=off --sm-client-disable ;;
    marco) GSETTINGS_BACKEND=memory exec marco --sm-disable --no-composite ;;
    metacity) GSETTINGS_BACKEND=memory exec metacity --sm-disable --no-composite ;;
    icewm) exec icewm ;;
    fluxbox) exec fluxbox ;;
    i3) exec i3 -c "$E2E_TMP/i3.config" ;;
    mutter) GSETTINGS_BACKEND=memory exec mutter --x11 --replace --sm-disable ;;
    kwin_x11) KWIN_COMPOSE=${KWIN_COMPOSE:-N} exec kwin_x11 --replace ;;
    *) e2e_fail "unknown window manager: $wm" ;;
    esac >"$E2E_TMP/$wm.log" 2>&1 &
    E2E_PIDS+=($!)
    E2E_WM_PID=$!
    # Up once it names itself on the root window and that window names it back.
    e2e_until 200 sh -c 'w=$(xprop -root _NET_SUPPORTING_WM_CHECK | sed -n "s/.*window id # //p");
        [ -n "$w" ] && xprop -id "$w" _NET_WM_NAME | grep -q "="' ||
        { cat "$E2E_TMP/$wm.log"; e2e_fail "$wm did not start"; }
    # Some managers take their settings in after they announce themselves.
    sleep 0.5
}

# sway on a private Xvfb screen, in place of e2e_desktop: its output is one window at
# 0,0 the size of the screen (the wlroots X11 back end, drawn by pixman: there is no
# GPU), with a flat background of WL_BACKGROUND's colour and no bar. Sets
#   WAYLAND_DISPLAY    sway's socket (exported), for QT_QPA_PLATFORM=wayland clients;
#   SWAYSOCK           its IPC socket (exported), for swaymsg;
#   E2E_SWAY_XDISPLAY  its XWayland's display, for QT_QPA_PLATFORM=xcb clients
#                      (DISPLAY=$E2E_SWAY_XDISPLAY e2e_start) where xwayland is
#                      installed; XWayland starts with the first X client;
#   E2E_SWAY_WINDOW    the output's window on Xvfb.
# DISPLAY stays Xvfb's: xdotool's pointer and keys there reach sway's windows of both
# kinds, and e2e_shot takes the output. XWayland runs rootless, so a screenshot of its
# root fails, but its windows sit at their places on the screen and xdotool works on
# them there too. Native windows are known only to sway: e2e_sway_geometry.
# sway refuses to start as root (it checks that it cannot become root again), so it runs
# in a user namespace as uid 1000 mapped onto root, still the owner of our files.
e2e_start_sway() {
    start_xvfb "$E2E_TMP/xvfb.log" || { cat "$E2E_TMP/xvfb.log"; e2e_fail "Xvfb did not start"; }
    E2E_PIDS+=("$XVFB_PID")
    E2E_DISPLAY_NUM=$XVFB_DISPLAY_NUM
    local size
    size=$(xdpyinfo | awk '/dimensions:/ {print $2}')
    # sway hands its clients their displays only once it is up: its first command writes
    # them down.
    cat >"$E2E_TMP/sway.config" <<EOF
output * bg #c08040 solid_color
output X11-1 mode $size position 0 0
exec printf '%s\\n' "\$WAYLAND_DISPLAY" "\$DISPLAY" >"$E2E_TMP/sway.env"
EOF
    WLR_BACKENDS=x11 WLR_RENDERER=pixman unshare --user --map-user=1000 --map-group=1000 \
        sway -c "$E2E_TMP/sway.config" >"$E2E_TMP/sway.log" 2>&1 &
    E2E_PIDS+=($!)
    E2E_SWAY_PID=$!
    e2e_until 150 test -s "$E2E_TMP/sway.env" || { cat "$E2E_TMP/sway.log"; e2e_fail "sway did not start"; }
    { read -r WAYLAND_DISPLAY; read -r E2E_SWAY_XDISPLAY; } <"$E2E_TMP/sway.env"
    export WAYLAND_DISPLAY
    SWAYSOCK=$(echo "$XDG_RUNTIME_DIR"/sway-ipc.*."$E2E_SWAY_PID".sock)
    export SWAYSOCK
    e2e_until 50 swaymsg -t get_version || { cat "$E2E_TMP/sway.log"; e2e_fail "sway does not answer"; }
    E2E_SWAY_WINDOW=$(xwininfo -root -children | awk -v g=" $size+0+0 " 'index($0, g) {print $1; exit}')
    [ -n "$E2E_SWAY_WINDOW" ] || e2e_fail "sway's window is not on the screen"
}

# "X Y W H" of the program's first visible window under sway, frame included, as sway
# places it; $1 a title (a regular expression), any when left out.
e2e_sway_geometry() {
    swaymsg -t get_tree | /usr/bin/python3 -c '
import json, re, sys
pid, title = int(sys.argv[1]), sys.argv[2]
def walk(node):
    if node.get("pid") == pid and node.get("visible") and re.search(title, node.get("name") or ""):
        r = node["rect"]
        print(r["x"], r["y"], r["width"], r["height"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))
sys.exit(1)' "$PROGRAM_PID" "${1:-}"
}

# The texts the tables plan reminders with, in $E2E_TMP/text-short, -3000 and -100000.
wm_write_texts() {
    python3 - "$E2E_TMP" <<'PY'
import sys
words = 'remember to water the plants and call back about the teapot order'.split()
def text(n):
    out, i = '', 0
    while len(out) < n:
        out += words[i % len(words)] + ' '
        i += 1
    return out[:n - 1] + '!'
for name, n in (('short', 0), ('3000', 3000), ('100000', 100000)):
    open('%s/text-%s' % (sys.argv[1], name), 'w').write('Tea!' if n == 0 else text(n))
PY
}

# Seconds of the processor the program used over $1 seconds, as a percentage of one core.
wm_cpu_percent() {
    local before after ticks
    ticks=$(getconf CLK_TCK)
    before=$(awk '{ print $14 + $15 }' "/proc/$PROGRAM_PID/stat")
    sleep "$1"
    after=$(awk '{ print $14 + $15 }' "/proc/$PROGRAM_PID/stat")
    awk -v b="$before" -v a="$after" -v t="$ticks" -v s="$1" 'BEGIN { printf "%.1f", 100 * (a - b) / t / s }'
}
