# Checks on the program's boxes and secondary windows as a window manager sees them,
# sourced after lib.sh. Window ids are decimal, as xdotool prints them.

# A window property's value as xprop prints it after "=" (empty when it is not set).
boxes_prop() { xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]*= *//p'; }

# The frame the window manager put round a window, as "LEFT RIGHT TOP BOTTOM": as it
# states it, or else (i3 states none) the window it put the client in, right under the root.
boxes_extents() {
    local e frame parent root x y w h fx fy fw fh
    e=$(boxes_prop "$1" _NET_FRAME_EXTENTS | tr -d ',')
    if [ -z "$e" ]; then
        root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
        frame=$(printf '0x%x' "$1")
        while parent=$(xwininfo -children -id "$frame" 2>/dev/null | awk '/Parent window id:/ { print $4 }') &&
            [ -n "$parent" ] && [ "$((parent))" != "$((root))" ]; do
            frame=$parent
        done
        if [ "$((frame))" != "$1" ]; then
            read -r x y w h <<<"$(e2e_geometry "$1")"
            read -r fx fy fw fh <<<"$(e2e_geometry "$frame")"
            e="$((x - fx)) $((fx + fw - x - w)) $((y - fy)) $((fy + fh - y - h))"
        fi
    fi
    echo "${e:-0 0 0 0}"
}

# The outer rectangle of a window, frame included, as "X Y W H".
boxes_outer() {
    local x y w h l r t b
    read -r x y w h <<<"$(e2e_geometry "$1")"
    read -r l r t b <<<"$(boxes_extents "$1")"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

# Whether window $1 is transient for window $2.
boxes_transient_for() {
    local t
    t=$(xprop -id "$1" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*window id # //p')
    [ -n "$t" ] && [ "$((t))" = "$2" ]
}

# The program's windows that a task bar lists: managed, not kept off the task bar and
# not a dialog that belongs to another window.
boxes_taskbar_entries() {
    local w id
    for w in $(xprop -root _NET_CLIENT_LIST | sed -n 's/.*# //p' | tr -d ','); do
        id=$((w))
        [ "$(xdotool getwindowpid "$id" 2>/dev/null)" = "$PROGRAM_PID" ] || continue
        boxes_prop "$id" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR && continue
        if boxes_prop "$id" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG &&
            xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -q "window id"; then
            continue
        fi
        echo "$id"
    done
}

# One row of the table: window $1 titled $2, owned by window $3, whose title needs
# about $4 characters. Prints what is wrong and fails on the first fault.
boxes_check() {
    local win=$1 title=$2 owner=$3 chars=$4
    local x y w h ox oy ow oh dx dy need actions
    read -r x y w h <<<"$(boxes_outer "$win")"
    read -r ox oy ow oh <<<"$(boxes_outer "$owner")"
    # Title: about 9 px a character in a bold caption font, plus icon and buttons.
    need=$((9 * chars + 96))
    [ "$w" -ge "$need" ] || { echo "$title: ${w} px wide, its title needs about $need"; return 1; }
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 800 ] ||
        { echo "$title: $x,$y ${w}x$h is not whole on the screen"; return 1; }
    dx=$(((2 * x + w) - (2 * ox + ow))) dy=$(((2 * y + h) - (2 * oy + oh)))
    [ ${dx#-} -le 8 ] && [ ${dy#-} -le 8 ] ||
        { echo "$title: centre off its owner's by $((dx / 2)),$((dy / 2)) (box $x,$y ${w}x$h;" \
            "owner $owner at $ox,$oy ${ow}x$oh; box transient for $(xprop -id "$win" WM_TRANSIENT_FOR 2>/dev/null | sed -n 's/.*# //p'))"; return 1; }
    boxes_transient_for "$win" "$owner" || { echo "$title: not transient for its owner"; return 1; }
    boxes_prop "$win" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DIALOG ||
        { echo "$title: not a dialog ($(boxes_prop "$win" _NET_WM_WINDOW_TYPE))"; return 1; }
    actions=$(boxes_prop "$win" _NET_WM_ALLOWED_ACTIONS)
    if [ "${BOXES_IGNORE_MINIMIZE:-0}" = 1 ]; then
        # This window manager offers minimize on every dialog whatever it asks for.
        actions=$(sed 's/_NET_WM_ACTION_MINIMIZE//' <<<"$actions")
    fi
    if grep -qE 'MINIMIZE|MAXIMIZE' <<<"$actions"; then
        echo "$title: the window manager offers $(grep -oE '_NET_WM_ACTION_(MINIMIZE|MAXIMIZE_[A-Z]+)' <<<"$actions" | tr '\n' ' ')"
        return 1
    fi
    [ "$(boxes_taskbar_entries | wc -l)" = 1 ] ||
        { echo "$title: task-bar entries $(boxes_taskbar_entries | tr '\n' ' ')"; return 1; }
    return 0
}
