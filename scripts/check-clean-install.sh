#!/usr/bin/env bash
# Builds the Debian package and installs it with apt on a freshly made, minimal Debian 12
# root, as a user would on a machine that has none of our libraries: the installed
# program must find everything it needs, bring up its main window with its icon on an X
# display, and end cleanly. Runs as root (debootstrap, chroot, mounts).
#
#   scripts/check-clean-install.sh [BUILD_DIR]      default: build-cleandeb/
#
# The pristine root is kept in $TOCKLY_CLEAN_CACHE (default /var/tmp/tockly-clean) and
# copied afresh for every run; delete that folder for a cold run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
source "$ROOT/scripts/deps.sh"

BUILD_DIR="$(realpath -m "${1:-$ROOT/build-cleandeb}")"
CACHE="${TOCKLY_CLEAN_CACHE:-/var/tmp/tockly-clean}"
SUITE=bookworm
BASE="$CACHE/base-$SUITE"
CHROOT="$CACHE/root"
START=$SECONDS

[ "$(id -u)" -eq 0 ] || { echo "check-clean-install: run as root (debootstrap, chroot, mounts)" >&2; exit 2; }

say() { echo "== $*"; }
failures=()
check() { # check DESCRIPTION COMMAND...: records a failure instead of stopping, so the summary lists them all
    local what=$1
    shift
    if "$@"; then
        echo "ok   $what"
    else
        echo "FAIL $what"
        failures+=("$what")
    fi
}

# --- Clean-up: whatever happens, no mount and no process of ours is left behind.
mounts=()
pids=()
cleanup() {
    local i pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
    done
    mounts=()
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
bind() { # bind SOURCE TARGET-inside-the-root
    mkdir -p "$CHROOT$2"
    mount --bind "$1" "$CHROOT$2"
    mounts+=("$CHROOT$2")
}

# --- The Debian mirror this machine itself uses, so that the check works wherever apt does.
# Prints "URI SUITE" for every enabled deb source of the given suites.
host_sources() {
    local files=() f
    [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && files+=("$f")
    done
    [ ${#files[@]} -gt 0 ] || return 0
    for f in "${files[@]}"; do
        case "$f" in
        *.sources)
            awk 'BEGIN { RS = ""; FS = "\n" }
                {
                    types = ""; uris = ""; suites = ""; enabled = "yes"
                    for (i = 1; i <= NF; i++) {
                        if ($i ~ /^[ \t]*#/) continue
                        split($i, kv, ":"); key = tolower(kv[1]); val = substr($i, length(kv[1]) + 2)
                        if (key == "types") types = val
                        else if (key == "uris") uris = val
                        else if (key == "suites") suites = val
                        else if (key == "enabled") enabled = val
                    }
                    if (enabled ~ /no/ || (" " types " ") !~ /[ \t]deb[ \t]/) next
                    n = split(uris, u, /[ \t]+/); m = split(suites, s, /[ \t]+/)
                    for (a = 1; a <= n; a++) for (b = 1; b <= m; b++) if (u[a] != "" && s[b] != "") print u[a], s[b]
                }' "$f"
            ;;
        *)
            sed -E -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" { print $2, $3 }'
            ;;
        esac
    done
}
mirror_for() { host_sources | awk -v s="$1" '$2 == s { print $1; exit }'; }

MIRROR="$(mirror_for "$SUITE")"
MIRROR="${MIRROR:-http://deb.debian.org/debian}"

# --- Host tools
install_missing $BUILD_PACKAGES $CLEAN_INSTALL_PACKAGES

# --- The package
say "building the package in $BUILD_DIR"
cmake -S "$ROOT" -B "$BUILD_DIR" -DTOCKLY_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j2 --target tockly >/dev/null
rm -f "$BUILD_DIR"/tockly_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
DEB="$(ls "$BUILD_DIR"/tockly_*.deb)"
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
RECOMMENDS="$(dpkg-deb -f "$DEB" Recommends)"
say "package $(basename "$DEB")"

# --- A minimal Debian root, made once and copied afresh for each run
if [ ! -f "$BASE/.tockly-base" ] || [ "$(cat "$BASE/.tockly-base")" != "$SUITE $MIRROR" ]; then
    say "making a minimal $SUITE root from $MIRROR (once; kept in $BASE)"
    rm -rf "$BASE"
    debootstrap --variant=minbase "$SUITE" "$BASE" "$MIRROR" >"$CACHE.debootstrap.log" 2>&1 ||
        { tail -20 "$CACHE.debootstrap.log" >&2; exit 1; }
    echo "$SUITE $MIRROR" >"$BASE/.tockly-base"
fi
say "copying the clean root to $CHROOT"
rm -rf "$CHROOT"
cp -a "$BASE" "$CHROOT"
rm -f "$CHROOT/.tockly-base"

# The sources a new installation from this mirror would have: the release, its
# updates and its security archive, main only.
{
    echo "deb $MIRROR $SUITE main"
    for s in "$SUITE-updates" "$SUITE-security"; do
        uri="$(mirror_for "$s")"
        [ -n "$uri" ] && echo "deb $uri $s main"
    done
} >"$CHROOT/etc/apt/sources.list"
cp /etc/resolv.conf "$CHROOT/etc/resolv.conf"
cp /etc/hosts "$CHROOT/etc/hosts"

mount -t proc proc "$CHROOT/proc" && mounts+=("$CHROOT/proc")
bind /dev /dev
bind /dev/pts /dev/pts
mount -t sysfs sysfs "$CHROOT/sys" && mounts+=("$CHROOT/sys")
in_root() { chroot "$CHROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

# --- Install as a user would: apt's defaults, so the Recommends come too
say "apt-get install ./$(basename "$DEB") in the clean root"
cp "$DEB" "$CHROOT/tmp/"
before=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
in_root apt-get update -q >"$BUILD_DIR/clean-apt.log" 2>&1 || { tail -20 "$BUILD_DIR/clean-apt.log" >&2; exit 1; }
if ! in_root /bin/sh -c 'cd /tmp && apt-get install -y ./tockly_*.deb' >>"$BUILD_DIR/clean-apt.log" 2>&1; then
    tail -30 "$BUILD_DIR/clean-apt.log" >&2
    echo "check-clean-install: FAIL (apt-get could not install the package; log: $BUILD_DIR/clean-apt.log)"
    exit 1
fi
after=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
INSTALL_SIZE="$(in_root dpkg-query -W -f='${Installed-Size}' tockly) KiB"
PULLED=$((after - before - 1))
PULLED_SIZE="$(grep -o 'After this operation, .* will be used' "$BUILD_DIR/clean-apt.log" | sed -E 's/After this operation, (.*) of additional disk space will be used/\1/' | tail -1)"

# --- What the package put there
say "checking the installed files"
check "/usr/bin/tockly is installed" test -x "$CHROOT/usr/bin/tockly"
DESKTOP="$CHROOT/usr/share/applications/tockly.desktop"
check "menu entry is installed" test -f "$DESKTOP"
check "menu entry passes desktop-file-validate" desktop-file-validate "$DESKTOP"
ICON="$(sed -n 's/^Icon=//p' "$DESKTOP" 2>/dev/null | head -n1)"
icons_present() {
    [ -n "$ICON" ] || return 1
    local found
    found=$(find "$CHROOT/usr/share/icons/hicolor" -path "*/apps/$ICON.png" -o -path "*/apps/$ICON.svg" | wc -l)
    echo "     $found hicolor icons named $ICON"
    [ "$found" -gt 0 ] && [ -f "$CHROOT/usr/share/icons/hicolor/48x48/apps/$ICON.png" ]
}
check "hicolor icons of the entry's Icon= are installed" icons_present
missing_libs() { # missing_libs PROGRAM: every library of an installed program is found
    local out
    out=$(in_root ldd "$1" 2>&1) || { echo "$out"; return 1; }
    if grep -q "not found" <<<"$out"; then
        grep "not found" <<<"$out"
        return 1
    fi
}
check "every library of /usr/bin/tockly is found (ldd)" missing_libs /usr/bin/tockly
# The chime's helper, where the program looks for it (beside bin/, in libexec/tockly/).
check "/usr/libexec/tockly/tockly-chime is installed" test -x "$CHROOT/usr/libexec/tockly/tockly-chime"
check "every library of the chime helper is found (ldd)" missing_libs /usr/libexec/tockly/tockly-chime
missing_plugin_libs() { # the plugins Qt loads at run time: the X11 platform and the ICO reader
    local plugin bad=0
    for plugin in $(in_root sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so /usr/lib/*/qt6/plugins/imageformats/libqico.so 2>/dev/null'); do
        if in_root ldd "$plugin" | grep "not found"; then bad=1; fi
    done
    in_root sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so' >/dev/null 2>&1 || { echo "     no X11 platform plugin"; bad=1; }
    return $bad
}
check "the Qt plugins it loads find their libraries" missing_plugin_libs

# --- Start the installed program on an X display, as a fresh user without a sound server
say "starting the installed program"
source "$ROOT/scripts/xserver.sh"
start_xvfb /dev/null || { echo "check-clean-install: Xvfb did not start" >&2; exit 1; }
pids+=("$XVFB_PID")
openbox >/dev/null 2>&1 &
pids+=($!)
bind /tmp/.X11-unix /tmp/.X11-unix

in_root useradd --create-home --shell /bin/sh tockly
uid=$(in_root id -u tockly)
install -d -m 700 -o "$uid" -g "$uid" "$CHROOT/run/user/$uid"
PROGRAM_LOG="$BUILD_DIR/clean-program.log"
chroot --userspec=tockly:tockly "$CHROOT" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    HOME=/home/tockly XDG_RUNTIME_DIR="/run/user/$uid" DISPLAY="$DISPLAY" /usr/bin/tockly >"$PROGRAM_LOG" 2>&1 &
program=$!
pids+=($program)

window=""
for _ in $(seq 150); do
    window=$(xdotool search --all --onlyvisible --pid "$program" --name '^(Tockly|[0-9].*)$' 2>/dev/null | head -n1) || true
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.1
done
check "the main window comes up" test -n "$window"
has_icon() { [ -n "$window" ] && xprop -id "$window" _NET_WM_ICON | grep -q "Icon ("; }
check "the main window has an icon (_NET_WM_ICON)" has_icon
SHOT="$BUILD_DIR/clean-install.png"
sleep 1.5 # let the clock tick once so the screenshot shows a running program
/usr/bin/import -window root "$SHOT"
echo "     screenshot: $SHOT"

ended_cleanly() {
    kill -TERM "$program" 2>/dev/null || return 1
    local code=0
    for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$program" 2>/dev/null && return 1
    wait "$program" || code=$?
    echo "     exit code $code"
    [ "$code" -eq 0 ]
}
check "the program ends with 0 on SIGTERM" ended_cleanly
if grep -qiE "could not (load|find).*plugin|cannot open shared object|segmentation|abort" "$PROGRAM_LOG"; then
    failures+=("program log shows a loading error")
    echo "FAIL program log shows a loading error:"
    sed 's/^/     /' "$PROGRAM_LOG"
fi

cleanup

# --- Summary
echo
echo "Package:      $(basename "$DEB"), installed size $INSTALL_SIZE"
echo "Depends:      $DEPENDS"
echo "Recommends:   $RECOMMENDS"
echo "apt pulled:   $PULLED packages besides tockly into a $before-package minimal root (${PULLED_SIZE:-? } on disk)"
echo "Time:         $((SECONDS - START)) s"
if [ ${#failures[@]} -eq 0 ]; then
    echo "check-clean-install: PASS"
else
    printf 'check-clean-install: FAIL (%s)\n' "$(IFS=';'; echo "${failures[*]}")"
    exit 1
fi
