#!/usr/bin/env bash
# What the user reads, under Wine at the display scales Windows offers (100, 125, 150 and
# 200 %, Wine's LogPixels 96, 120, 144 and 192) and on a Japanese system: the main window, About and
# the "Notification" box are screenshot and their texts read back from the screen (OCR,
# tesseract); every label must come out whole. On the Japanese system the box's title
# and OK button are drawn exactly as on the English one and its Latin text is read back;
# its Japanese text (in the screenshot) comes in a CJK face, which OCR does not read
# reliably at this size.
source "$(dirname "$0")/../lib.sh" "$1"
source "$(dirname "$0")/lib_wine.sh"

command -v tesseract >/dev/null || e2e_fail "tesseract is not installed (scripts/deps.sh)"
# The prefix is shared with the other Windows tests: back to 100 % however this one ends.
look_cleanup() {
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 || true
    wine_cleanup
}
trap look_cleanup EXIT
e2e_desktop compositor

# Texts read back from a part of the screen: X Y W H NAME [LANGUAGES [LAYOUT [LEVELS]]],
# enlarged so that the program's 8 pt text comes to about 44 pixels high, in grey with its
# contrast stretched to LEVELS (the main window's grey hint is lost or misread otherwise);
# one line of words a line, blanks squeezed. LAYOUT is tesseract's page layout (11 for
# scattered text).
read_screen() {
    local x=$1 y=$2 w=$3 h=$4 name=$5 lang=${6:-eng} layout=${7:-3} levels=${8:-10%,90%}
    /usr/bin/import -window root -crop "${w}x$h+$x+$y" +repage "$ARTIFACTS/$name.png"
    /usr/bin/convert "$ARTIFACTS/$name.png" -resize $((40000 / PCT))% -colorspace Gray -level "$levels" "$E2E_TMP/ocr.png"
    tesseract "$E2E_TMP/ocr.png" - -l "$lang" --psm "$layout" 2>/dev/null | tr -s ' \t' ' ' | sed 's/^ //; s/ $//' |
        tee "$ARTIFACTS/$name.txt"
}
# Fails unless every text given (an extended regular expression) is found in the text read ($1).
expect_read() {
    local read=$1 what=$2 text
    shift 2
    for text in "$@"; do
        grep -qE -- "$text" <<<"$read" || e2e_fail "$what: '$text' not read back at $PCT % (read: $(tr '\n' '|' <<<"$read"))"
    done
}
# Design pixels to screen pixels at this scale.
px() { echo $(($1 * PCT / 100)); }
click() { e2e_client_click "$MAIN" "$(px 401)" "$(px 313)" "$(px "$1")" "$(px "$2")"; }

# The picture of the box's title bar and OK button on the English system, for the Japanese one.
BOX_FRAME_EN=""

# One row of the table: LogPixels, language, time format for date(1), the reminder's text
# (which ends in "Take the kettle off", read back from the box).
look_at() {
    local dpi=$1 lang=$2 format=$3 text=$4
    PCT=$((dpi * 100 / 96))
    local tag="${PCT}pct-${lang%%_*}"
    e2e_log "--- $PCT %, $lang"
    "$WINE" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
    "$WINESERVER" -w
    LC_ALL=$lang LANG=$lang e2e_start
    MAIN=$(e2e_window main)
    local x y w h
    read -r x y w h <<<"$(e2e_geometry "$MAIN")"
    e2e_log "main window ${w}x$h"
    # The window itself follows the scale (the theme's 7-pixel frame and 28-pixel caption bar).
    [ $((w - $(px 415))) -ge -2 ] && [ $((w - $(px 415))) -le 2 ] && [ $((h - $(px 348))) -ge -2 ] &&
        [ $((h - $(px 348))) -le 2 ] || e2e_fail "main window ${w}x$h at $PCT %"
    sleep 1 # the first clock tick in the caption
    local read
    # Read at two contrasts: OCR misreads a word now and then (a "chéck" at 125 %), rarely
    # the same in both; each label must come out whole in one of them.
    read=$(read_screen "$x" "$y" "$w" "$h" "main-$tag"; read_screen "$x" "$y" "$w" "$h" "main-$tag-b" eng 3 20%,80%)
    # The hint stands 3 pixels after "Notification time" at 100 %; scaled, the smoothed text
    # keeps the font's own widths, a little wider than the hinted ones the layout was made
    # with, and the gap narrows to 1 or 2 pixels (as in the Linux program at that scale),
    # which is read as no blank. Both labels are whole either way. (The grey hint's colons
    # are now and then read as semicolons.)
    local gap=' '
    [ "$PCT" = 100 ] || gap=' ?'
    expect_read "$read" "main window" "Status: empty" "Notification time${gap}\(hours [:;] minutes [:;] seconds\)" \
        "Text of the notification" "Enable sound notification Play sound" \
        "To check start of the reminders when you minimize the program" "Tockly"

    # About over the main window.
    click 321 277
    e2e_wait_window about 50 || e2e_fail "no About window"
    local about
    about=$(e2e_window about)
    sleep 0.5
    read -r x y w h <<<"$(e2e_geometry "$about")"
    read=$(read_screen "$x" "$y" "$w" "$h" "about-$tag")
    expect_read "$read" "About" "About Tockly" "Version: 3" "Tockly is the program that notifies the user"
    xdotool windowactivate --sync "$about" key --clearmodifiers alt+F4
    e2e_until 30 sh -c '! xdotool search --all --onlyvisible --pid "$0" --name "^About\$" | grep -q .' "$PROGRAM_PID" ||
        e2e_fail "About did not close"

    # A reminder a few seconds ahead, typed into the picker as the main window shows the time.
    local planned
    planned=$(date -d "+10 seconds" +"$format")
    e2e_focus "$MAIN"
    click 25 125
    xdotool type --delay 40 "$planned"
    click 30 175
    xdotool key ctrl+a
    # Pasted: xdotool types Japanese into a Windows program with characters lost.
    printf '%s' "$text" | xclip -selection clipboard -t UTF8_STRING
    xdotool key ctrl+v
    click 70 277
    e2e_until 200 e2e_overlay || e2e_fail "no reminder at $planned (now $(date +%T))"
    sleep 1.5 # the box and the darkening drawn
    # The box: the light rectangle in the middle of the darkened screen.
    /usr/bin/import -window root "$E2E_TMP/screen.png"
    read -r w h x y < <(/usr/bin/convert "$E2E_TMP/screen.png" -crop 900x600+190+100 +repage -colorspace Gray \
        -threshold 60% -trim -format '%w %h %X %Y\n' info: | tr -d '+')
    # Scattered text (the OK button's dotted focus frame spoils a page of lines), as it is;
    # read so, words come now and then with a blank inside ("of f"): blanks are left out.
    # OK itself, in that frame, is read only now and then; its looks are compared below.
    read=$(read_screen $((x + 190)) $((y + 100)) "$w" "$h" "box-$tag" eng 11 0,100%)
    expect_read "${read// /}" "the box" "Notification" "Takethekettleoff"
    if [ "$PCT" = 100 ]; then
        local frame
        frame=$(box_title_and_button "$ARTIFACTS/box-$tag.png")
        [ "$lang" = en_US.UTF-8 ] && BOX_FRAME_EN=$frame
        [ "$frame" = "$BOX_FRAME_EN" ] || e2e_fail "the box's title and OK are drawn otherwise on the $lang system"
    fi
    xdotool windowactivate --sync "$(e2e_overlay)" key Return
    e2e_until 50 e2e_no_overlay || e2e_fail "the darkening stayed after Enter"
    xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4
    e2e_expect_exit 0
}

# A digest of the box's title and of its OK button, each cut to its own pixels: the same
# face draws them the same whatever the box's width.
box_title_and_button() {
    local box=$1 w h
    read -r w h < <(/usr/bin/identify -format '%w %h\n' "$box")
    {
        # The title bar without its close button; the button row.
        /usr/bin/convert "$box" -crop "$((w - 40))x18+2+1" +repage -fuzz 10% -trim +repage rgb:-
        /usr/bin/convert "$box" -crop "$((w - 4))x34+2+$((h - 36))" +repage -fuzz 10% -trim +repage rgb:-
    } | sha256sum | cut -c1-16
}

look_at 96 en_US.UTF-8 "%-I:%M:%S %p" "Take the kettle off"
look_at 120 en_US.UTF-8 "%-I:%M:%S %p" "Take the kettle off"
look_at 144 en_US.UTF-8 "%-I:%M:%S %p" "Take the kettle off"
look_at 192 en_US.UTF-8 "%-I:%M:%S %p" "Take the kettle off"
look_at 96 ja_JP.UTF-8 "%-H:%M:%S" "やかんを火から下ろす Take the kettle off"
e2e_pass
