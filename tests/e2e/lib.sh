# Shared harness of the end-to-end tests: a private X desktop (Xvfb with openbox, and on
# request a tray host, a compositor, a PulseAudio null sink and a D-Bus session), the
# real program started in it, and helpers to drive and look at it as a user would.
#
#   source "$(dirname "$0")/lib.sh" "$1"    # $1: the program to test
#   e2e_desktop tray compositor sound dbus   # any of these extras
#   e2e_start                                # starts the program; sets PROGRAM_PID
#   ... xdotool ..., e2e_wait_window, e2e_shot NAME ...
#   e2e_pass                                 # or e2e_fail "why"
# Everything started here is ended by PID when the script exits.

set -euo pipefail

PROGRAM="$(readlink -f "$1")"
E2E_NAME="$(basename "$0" .sh)"
BUILD_DIR="$(cd "$(dirname "$PROGRAM")/.." && pwd)"
ARTIFACTS="$BUILD_DIR/e2e-artifacts/$E2E_NAME"
rm -rf "$ARTIFACTS"
mkdir -p "$ARTIFACTS"
E2E_TMP="$(mktemp -d /tmp/tockly-e2e.XXXXXX)"
export HOME="$E2E_TMP/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SESSION_MANAGER AT_SPI_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb
export LC_ALL=C.UTF-8 LANG=C.UTF-8

# shellcheck source=../../scripts/xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/xserver.sh"

E2E_PIDS=()
PROGRAM_PID=""

e2e_cleanup() {
    local pid
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${E2E_PIDS[i]}" 2>/dev/null || true
    done
    sleep 0.2
    for pid in "${E2E_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    if [ -n "${E2E_DISPLAY_NUM:-}" ]; then
        rm -f "/tmp/.X${E2E_DISPLAY_NUM}-lock" "/tmp/.X11-unix/X${E2E_DISPLAY_NUM}"
    fi
    rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT

E2E_STARTED=$(date +%s.%N)
e2e_log() { echo "[$E2E_NAME $(awk -v t="$E2E_STARTED" -v n="$(date +%s.%N)" 'BEGIN { printf "%.1fs", n - t }')] $*"; }
e2e_fail() {
    e2e_log "FAIL: $*"
    e2e_shot failure || true
    [ -f "$E2E_TMP/program.log" ] && { echo "--- program output"; cat "$E2E_TMP/program.log"; } || true
    exit 1
}
e2e_pass() { e2e_log "PASS"; exit 0; }

# Waits until the command succeeds; $1 is the time limit in tenths of a second.
e2e_until() {
    local limit=$1
    shift
    local n
    for ((n = 0; n < limit; n++)); do
        if "$@" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

e2e_desktop() {
    start_xvfb "$E2E_TMP/xvfb.log" +extension Composite ||
        { cat "$E2E_TMP/xvfb.log"; e2e_fail "Xvfb did not start"; }
    E2E_PIDS+=("$XVFB_PID")
    E2E_DISPLAY_NUM=$XVFB_DISPLAY_NUM
    local extra
    for extra in "$@"; do
        case "$extra" in
        dbus)
            eval "$(dbus-launch --sh-syntax)"
            E2E_PIDS+=("$DBUS_SESSION_BUS_PID")
            ;;
        esac
    done
    e2e_start_wm
    for extra in "$@"; do
        case "$extra" in
        tray) e2e_start_tray ;;
        compositor)
            picom --backend xrender --no-fading-openclose >"$E2E_TMP/picom.log" 2>&1 &
            E2E_PIDS+=($!)
            E2E_COMPOSITOR_PID=$!
            e2e_until 50 sh -c "xprop -root | grep -q _NET_WM_CM_S0 || xdpyinfo | grep -q Composite" || true
            sleep 0.3
            ;;
        sound) e2e_start_sound ;;
        dbus) ;;
        *) e2e_fail "unknown desktop extra: $extra" ;;
        esac
    done
}

# The window manager; a test that sources lib_wm.sh may pick another one.
e2e_start_wm() {
    openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_until 150 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        { cat "$E2E_TMP/openbox.log" "$E2E_TMP/xvfb.log"; e2e_fail "openbox did not start"; }
}

e2e_start_tray() {
    trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
        --transparent false --tint 0x303030 >"$E2E_TMP/trayer.log" 2>&1 &
    E2E_PIDS+=($!)
    E2E_TRAY_PID=$!
    e2e_until 50 sh -c 'xprop -root | grep -q . && xdotool search --class trayer' || e2e_fail "trayer did not start"
}

e2e_start_sound() {
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm=true \
        -L "module-null-sink sink_name=nullsink" -L module-native-protocol-unix \
        >"$E2E_TMP/pulse.log" 2>&1 &
    E2E_PIDS+=($!)
    E2E_PULSE_PID=$!
    export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
    e2e_until 100 pactl info || e2e_fail "pulseaudio did not start"
    pactl set-default-sink nullsink >/dev/null
}

# Starts the program (extra arguments are passed on); sets PROGRAM_PID.
e2e_start() {
    "$PROGRAM" "$@" >"$E2E_TMP/program.log" 2>&1 &
    PROGRAM_PID=$!
    E2E_PIDS+=($PROGRAM_PID)
    e2e_wait_window main || e2e_fail "the main window did not come up"
}

# Prints the id of the program's visible window of that role: main (Form1), about
# (Form2), overlay (Form3); the match is on the WM_CLASS the program gives its windows
# and, failing that, on the title.
e2e_window() {
    local role=$1 id
    case "$role" in
    main) id=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^(Tockly|[0-9].*)$' 2>/dev/null | head -n1) ;;
    about) id=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^About$' 2>/dev/null | head -n1) ;;
    *) id=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name "$role" 2>/dev/null | head -n1) ;;
    esac
    [ -n "$id" ] && echo "$id"
}
e2e_wait_window() { e2e_until "${2:-100}" e2e_window "$1"; }

# The geometry of a window as "X Y W H".
e2e_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}

# One pixel of the screen as "R G B" (0-255).
e2e_pixel() {
    /usr/bin/import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        sed -n '2p' | sed -E 's/.*\(([0-9.]+),([0-9.]+),([0-9.]+).*/\1 \2 \3/' | awk '{printf "%d %d %d\n", $1, $2, $3}'
}

e2e_shot() { /usr/bin/import -window root "$ARTIFACTS/$1.png" 2>/dev/null; }

# A picture of one window as it stands on the screen, in FILE; false when the window is gone.
# Taken from the root window: import given the id of a window that no longer exists waits
# for a click to pick another, which holds a test up for good.
e2e_grab_window() {
    local x y w h
    read -r x y w h <<<"$(e2e_geometry "$1" 2>/dev/null)"
    [ -n "$h" ] || return 1
    /usr/bin/import -window root -crop "${w}x$h+$x+$y" +repage "$2" 2>/dev/null
}

# Clicks at a point of a window, in the window's own coordinates.
e2e_click() {
    local win=$1 x=$2 y=$3
    xdotool mousemove --window "$win" "$x" "$y" click 1
}

# Waits for the program to end and checks its exit code.
e2e_expect_exit() {
    local code=$1 waited=0
    while kill -0 "$PROGRAM_PID" 2>/dev/null; do
        sleep 0.1
        waited=$((waited + 1))
        [ $waited -gt 100 ] && e2e_fail "the program did not end"
    done
    local rc=0
    wait "$PROGRAM_PID" || rc=$?
    [ "$rc" = "$code" ] || e2e_fail "exit code $rc, expected $code"
}

# Gives the keyboard focus to a window and waits until the X server has moved it there:
# a window just brought back may not have it yet, and keys typed then go elsewhere.
e2e_focus() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1 || true
    e2e_until 30 sh -c '[ "$(xdotool getwindowfocus)" = "$0" ]' "$1" ||
        e2e_fail "window $1 did not get the keyboard focus"
}

# Plans a reminder through the main window as a user would: the time typed into the
# picker from its hour field on, the text into the text box, then Start. $1: time as the
# picker shows it.
e2e_plan_reminder() {
    local main
    main=$(e2e_window main)
    e2e_focus "$main"
    e2e_client_click "$main" 401 313 25 125
    xdotool type --delay 40 "$1"
    e2e_client_click "$main" 401 313 30 175
    xdotool key ctrl+a type --delay 10 "$2"
    e2e_client_click "$main" 401 313 70 277
}

# Paints the desktop's background (the root window) in one colour: "R G B".
e2e_root_colour() {
    /usr/bin/python3 - "$@" <<'PY'
import ctypes, sys
x = ctypes.CDLL('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
x.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
r, g, b = (int(v) for v in sys.argv[1:4])
root = x.XDefaultRootWindow(d)
x.XSetWindowBackground(d, root, (r << 16) | (g << 8) | b)
x.XClearWindow(d, root)
x.XCloseDisplay(d)
PY
}

# The program's visible window that covers the whole screen (the overlay), if any.
e2e_overlay() {
    local w
    for w in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^Tockly$' 2>/dev/null); do
        read -r _ _ ww wh <<<"$(e2e_geometry "$w")"
        if [ "$ww" = 1280 ] && [ "$wh" = 800 ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}
e2e_no_overlay() { ! e2e_overlay; }

# The "Notification" box is drawn in the middle of the overlay, not a window of its own:
# prints the overlay's id while the box is up, that is while the middle of the screen is
# the box's light face rather than the darkening. Keys for the box go to the overlay.
e2e_notification() {
    local overlay mean
    overlay=$(e2e_overlay) || return 1
    mean=$(/usr/bin/import -window root -crop 80x16+600+392 -colorspace gray -format '%[fx:int(255*mean)]' info: 2>/dev/null)
    [ "${mean:-0}" -ge 140 ] || return 1
    echo "$overlay"
}
e2e_no_notification() { ! e2e_notification; }

# Where the client area of a window lies inside it, as "X Y": $2 and $3 are the client
# width and height. A frame the program draws itself (equal borders left, right and
# bottom, a caption bar on top) is part of the X window; without one this is "0 0".
e2e_client_origin() {
    local w h b
    read -r _ _ w h <<<"$(e2e_geometry "$1")"
    b=$(((w - $2) / 2))
    echo "$b $((h - $3 - b))"
}

# Clicks at a point of a window's client area: window, client width and height, x, y.
e2e_client_click() {
    local cx cy
    read -r cx cy <<<"$(e2e_client_origin "$1" "$2" "$3")"
    e2e_click "$1" $((cx + $4)) $((cy + $5))
}

# True when two colours "R G B" differ by at most $3 (default 3) in every channel.
e2e_color_near() {
    local a=($1) b=($2) tol=${3:-3} i d
    for i in 0 1 2; do
        d=$((a[i] - b[i]))
        [ ${d#-} -le "$tol" ] || return 1
    done
}

# The program's icon embedded in the tray host (trayer), if it is there and mapped.
e2e_tray_icon() {
    local host w
    for host in $(xdotool search --class trayer 2>/dev/null); do
        for w in $(xwininfo -tree -id "$host" 2>/dev/null | awk '$2 ~ /^"/ {print $1}'); do
            [ "$(xdotool getwindowpid "$w" 2>/dev/null)" = "$PROGRAM_PID" ] || continue
            xwininfo -id "$w" 2>/dev/null | grep -q IsViewable || continue
            echo "$w"
            return 0
        done
    done
    return 1
}
e2e_no_tray_icon() { ! e2e_tray_icon; }

# The program's visible pop-up menu: a window of the program smaller than any other
# but taller than the icon (called when no message box is up).
e2e_popup_menu() {
    local w ww wh
    for w in $(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --class '^tockly$' 2>/dev/null); do
        read -r _ _ ww wh <<<"$(e2e_geometry "$w")"
        if [ "$wh" -gt 30 ] && [ "$wh" -lt 200 ] && [ "$ww" -lt 400 ]; then
            echo "$w"
            return 0
        fi
    done
    return 1
}

# Right-clicks the tray icon and picks item $1 of its two-item menu (1 "Show", 2 "Close").
e2e_tray_menu() {
    local icon menu w h
    icon=$(e2e_tray_icon) || e2e_fail "no icon in the tray"
    xdotool mousemove --window "$icon" 11 11 click 3
    e2e_until 30 e2e_popup_menu || e2e_fail "no menu on a right click"
    menu=$(e2e_popup_menu)
    read -r _ _ w h <<<"$(e2e_geometry "$menu")"
    e2e_shot "${E2E_MENU_SHOT:-tray-menu}"
    xdotool mousemove --window "$menu" $((w / 2)) $((h * (2 * $1 - 1) / 4)) sleep 0.2 click 1
}

# Answers the Minimize question with No, the window goes to the tray.
e2e_minimize_answer_no() {
    local main box
    main=$(e2e_window main)
    e2e_client_click "$main" 401 313 197 277
    e2e_until 50 xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^Reminder is not started$' ||
        e2e_fail "no question on Minimize"
    box=$(xdotool search --all --onlyvisible --pid "$PROGRAM_PID" --name '^Reminder is not started$' | head -n1)
    xdotool windowactivate --sync "$box" key n
}

# Records the null sink into $1 (16-bit mono 44.1 kHz) in the background and returns once
# samples reach the file: a recorder keeps nothing of its first second or so, which a
# sound started as soon as the recorder is on the server would lose.
e2e_record() {
    E2E_RECORDING=$1
    parecord --latency-msec=20 -d nullsink.monitor --channels=1 --rate=44100 --format=s16le "$1" 2>/dev/null &
    RECORDER=$!
    E2E_PIDS+=($RECORDER)
    e2e_until 100 sh -c '[ "$(stat -c %s "$0" 2>/dev/null || echo 0)" -gt 8000 ]' "$1" ||
        e2e_fail "the recorder did not start"
}
# Ends the recording of e2e_record and keeps a copy among the artifacts as $1.wav.
e2e_record_end() {
    kill -INT "$RECORDER" 2>/dev/null || true
    sleep 0.3
    cp "$E2E_RECORDING" "$ARTIFACTS/$1.wav"
}

# Seconds of sound louder than about -40 dBFS in a recording of the null sink (parecord's
# s16le mono 44.1 kHz); a recorder stopped by a signal may leave the header short.
e2e_loud_seconds() {
    python3 - "$1" <<'PY'
import struct, sys
raw = open(sys.argv[1], 'rb').read()
raw = raw[raw.find(b'data') + 8:]
n = len(raw) // 2
x = struct.unpack('<%dh' % n, raw[:2 * n])
print('%.3f' % (sum(1 for v in x if abs(v) > 300) / 44100))
PY
}

# The desktop's URL handler (xdg-open) replaced by one that appends what it is given to
# $E2E_TMP/opened; sets homepage, the maker's page the program was built with.
e2e_record_opened_urls() {
    homepage=$(sed -n 's/^TOCKLY_HOMEPAGE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")
    mkdir -p "$E2E_TMP/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >>"%s"\n' "$E2E_TMP/opened" >"$E2E_TMP/bin/xdg-open"
    chmod +x "$E2E_TMP/bin/xdg-open"
    export PATH="$E2E_TMP/bin:$PATH"
    unset BROWSER DEFAULT_BROWSER
}

# The screen position of a window's client area (its top-left corner) as "X Y".
e2e_client_screen_origin() {
    local x y cx cy
    read -r x y _ _ <<<"$(e2e_geometry "$1")"
    read -r cx cy <<<"$(e2e_client_origin "$1" "$2" "$3")"
    echo "$((x + cx)) $((y + cy))"
}
