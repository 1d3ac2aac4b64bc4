# Window managers for the end-to-end tests, sourced after lib.sh: E2E_WM names the one
# that e2e_desktop starts (openbox when unset). Each runs with its own defaults, without
# a session manager or a compositor of its own.
#
#   source "$(dirname "$0")/lib_wm.sh"
#   E2E_WM=xfwm4 e2e_desktop ...



e2e_start_wm() {
    local wm=${E2E_WM:-openbox}
    case "$wm" in
    openbox) openbox --sm-disable ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable ;;
    marco) GSETTINGS_BACKEND=memory marco --sm-disable --no-composite ;;
    metacity) GSETTINGS_BACKEND=memory metacity --sm-disable --no-composite ;;
    icewm) icewm ;;
    fluxbox) fluxbox ;;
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
