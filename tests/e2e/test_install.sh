# Installs the built program into a private root as a package would and checks the
# desktop integration: menu entry, AppStream metadata, hicolor icons, and that the
# installed binary starts, its window matches its menu entry and its chime is played by
# the installed helper.
source "$(dirname "$0")/lib.sh" "$1"

ROOT="$E2E_TMP/root"
PREFIX=/usr
DESTDIR="$ROOT" cmake --install "$BUILD_DIR" --prefix "$PREFIX" >"$E2E_TMP/install.log" 2>&1 ||
    { cat "$E2E_TMP/install.log"; e2e_fail "cmake --install failed"; }
SHARE="$ROOT$PREFIX/share"
BIN="$ROOT$PREFIX/bin/tockly"
[ -x "$BIN" ] || e2e_fail "no executable at $PREFIX/bin/tockly"
HELPER="$ROOT$PREFIX/libexec/tockly/tockly-chime"
[ -x "$HELPER" ] || e2e_fail "no chime helper at $PREFIX/libexec/tockly/tockly-chime"

# The menu entry and the metadata are valid, and name one another, the binary and the icon.
DESKTOP="$SHARE/applications/tockly.desktop"
[ -f "$DESKTOP" ] || e2e_fail "no menu entry at share/applications/tockly.desktop"
desktop-file-validate "$DESKTOP" || e2e_fail "desktop-file-validate rejects the menu entry"
entry() { sed -n "s/^$1=//p" "$DESKTOP"; }
[ "$(entry Exec)" = tockly ] || e2e_fail "the menu entry runs '$(entry Exec)'"
ICON="$(entry Icon)"

shopt -s nullglob
METAINFOS=("$SHARE"/metainfo/*.metainfo.xml)
[ ${#METAINFOS[@]} -eq 1 ] || e2e_fail "expected one AppStream file, found ${#METAINFOS[@]}"
METAINFO="${METAINFOS[0]}"
appstreamcli validate --no-net "$METAINFO" || e2e_fail "appstreamcli rejects $(basename "$METAINFO")"
grep -q "<id>$(basename "$METAINFO" .metainfo.xml)</id>" "$METAINFO" ||
    e2e_fail "the AppStream file is not named after its component id"
grep -q '<launchable type="desktop-id">tockly.desktop</launchable>' "$METAINFO" ||
    e2e_fail "the AppStream file does not point at tockly.desktop"
grep -q "<icon type=\"stock\">$ICON</icon>" "$METAINFO" ||
    e2e_fail "the AppStream icon differs from the menu entry's '$ICON'"

# Every icon size the build draws is installed, under the name the menu entry uses,
# and each picture has the size its folder says.
GENERATED="$BUILD_DIR/resources/generated/hicolor"
sizes=0
for dir in "$GENERATED"/*x*; do
    size="$(basename "$dir")"
    installed="$SHARE/icons/hicolor/$size/apps/$ICON.png"
    [ -f "$installed" ] || e2e_fail "no $size icon installed"
    cmp -s "$dir/apps/tockly.png" "$installed" || e2e_fail "the installed $size icon differs from the drawn one"
    actual="$(identify -format '%wx%h' "$installed")"
    [ "$actual" = "$size" ] || e2e_fail "the $size icon is $actual"
    sizes=$((sizes + 1))
done
for size in 16x16 32x32 48x48 64x64 128x128; do
    [ -f "$SHARE/icons/hicolor/$size/apps/$ICON.png" ] || e2e_fail "no $size icon, which menus and docks ask for"
done
e2e_log "installed: binary, menu entry, metadata, $sizes icon sizes"

# The installed binary starts, and its window carries the class the menu entry names,
# so docks group the window under the entry.
PROGRAM="$BIN"
e2e_desktop sound
e2e_start
e2e_shot installed
class="$(xprop -id "$(e2e_window main)" WM_CLASS | sed -n 's/.*= "\([^"]*\)", "\([^"]*\)"/\1 \2/p')"
wmclass="$(entry StartupWMClass)"
e2e_log "window class: $class"
case " $class " in
*" $wmclass "*) ;;
*) e2e_fail "the window's class is '$class', the menu entry expects '$wmclass'" ;;
esac

# "Play sound": the installed helper plays the chime on the server.
e2e_client_click "$(e2e_window main)" 401 313 190 206
e2e_until 30 pgrep -P "$PROGRAM_PID" || e2e_fail "Play sound started no helper"
helper=$(readlink "/proc/$(pgrep -P "$PROGRAM_PID" | head -n1)/exe" || true)
[ "$helper" = "$HELPER" ] || e2e_fail "the chime is played by '$helper', not the installed helper"
e2e_until 30 sh -c 'pactl list sink-inputs short | grep -q .' || e2e_fail "no chime on the sound server"
e2e_pass
