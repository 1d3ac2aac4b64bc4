# Starts a private Xvfb screen of 1280 x 800 (sourced by the scripts and the test harness).
#
#   start_xvfb LOGFILE [more Xvfb arguments]   # sets DISPLAY, XVFB_PID and XVFB_DISPLAY_NUM
#
# Xvfb picks the display number itself (-displayfd) and reports it only once it accepts
# clients. A number we chose ourselves could belong to another server whose lock file we
# cannot see (another container's /tmp, same abstract socket namespace): that Xvfb would
# exit at once and our clients would talk to the stranger's screen until it went away.
# -noreset: by default the server resets whenever its last client leaves (a probe such as
# xdpyinfo, or dbus-launch looking for a bus), and a client that connects during the reset
# is hung up on; the window manager started next failed that way about once in fifty.
start_xvfb() {
    local log=$1
    shift
    local numfile num _
    numfile=$(mktemp)
    Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp "$@" 3>"$numfile" >"$log" 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 150); do
        grep -qx '[0-9][0-9]*' "$numfile" && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    num=$(grep -x '[0-9][0-9]*' "$numfile" || true)
    rm -f "$numfile"
    [ -n "$num" ] || return 1
    XVFB_DISPLAY_NUM=$num
    export DISPLAY=":$num"
}
