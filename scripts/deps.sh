# Sourced by run.sh and test.sh: installs the Debian packages that are missing.

BUILD_PACKAGES="cmake make g++ pkg-config qt6-base-dev libpulse-dev libgl-dev libx11-dev qt6-qpa-plugins"
RUN_PACKAGES="fonts-wine fonts-liberation2 xdg-utils xvfb xauth x11-utils openbox imagemagick"
# scripts/check-clean-install.sh: a minimal Debian root, and a display to start the installed program on
CLEAN_INSTALL_PACKAGES="debootstrap dpkg-dev file desktop-file-utils xvfb xauth x11-utils xdotool imagemagick openbox"
TEST_PACKAGES="bc xdotool trayer picom pulseaudio pulseaudio-utils sox dbus dbus-x11 locales g++-mingw-w64-x86-64-posix wine64 binutils-mingw-w64-x86-64 desktop-file-utils appstream dpkg-dev xclip python3-pyatspi"
TEST_PACKAGES="$TEST_PACKAGES python3-gi gir1.2-glib-2.0"  # a StatusNotifierWatcher of our own (tests/e2e/sni.py) on a private D-Bus
# Wayland sessions: Qt's platform plugin, and weston to test under
RUN_PACKAGES="$RUN_PACKAGES qt6-wayland"
TEST_PACKAGES="$TEST_PACKAGES weston"
TEST_PACKAGES="$TEST_PACKAGES kwin-wayland"  # a Wayland compositor that places dialogs by their parent (tests/e2e/test_wayland_kwin.sh)

# window managers of other families, for the table of boxes under each (tests/e2e/test_wm_*.sh)
TEST_PACKAGES="$TEST_PACKAGES xfwm4 metacity icewm"
# The X11 session of GNOME
TEST_PACKAGES="$TEST_PACKAGES mutter"
# A tiling manager, a plain one and the X11 session of KDE Plasma
TEST_PACKAGES="$TEST_PACKAGES i3-wm fluxbox kwin-x11"
# sway, nested in Xvfb (tests/e2e/lib_wm.sh), and a clipboard its clients paste from
TEST_PACKAGES="$TEST_PACKAGES sway wl-clipboard"
# X11 requests Qt does not make (platform/windowing/WindowSystemX11.cpp)
BUILD_PACKAGES="$BUILD_PACKAGES libxcb1-dev"

# The Windows build (scripts/windows.sh) and running it under Wine.
WINDOWS_PACKAGES="ninja-build dpkg-dev xz-utils qt6-base-dev-tools g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wixl msitools"

install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures build/ and builds the targets named (the program alone: tockly), or all of
# them, tests and benchmarks included, when none is named.
build_program() {
    cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOCKLY_WERROR=ON -DTOCKLY_BENCH=ON >/dev/null
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    cmake --build "$ROOT/build" -j "$(nproc)" "${targets[@]}"
}

# Chinese text on screen in the locale tests; FreeType's own drawing of small Tahoma, the
# reference for the program's.
TEST_PACKAGES="$TEST_PACKAGES fonts-wqy-microhei libfreetype-dev"
# Reading the Windows program's texts back from the screen under Wine (tests/e2e/wine/).
TEST_PACKAGES="$TEST_PACKAGES tesseract-ocr tesseract-ocr-eng"
# The locales the time-format tests run the program in (non-ASCII formats, AM/PM).
TEST_LOCALES="en_US.UTF-8 de_DE.UTF-8 zh_CN.UTF-8 ja_JP.UTF-8 ko_KR.UTF-8"
# Digits of other scripts (Persian, Burmese), and formats the picker cannot show (a time
# zone around the time, hours padded with a blank).
TEST_LOCALES="$TEST_LOCALES fa_IR.UTF-8 my_MM.UTF-8 ar_EG.UTF-8 am_ET.UTF-8"
generate_missing_locales() {
    local have loc sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    have="$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')"
    for loc in "$@"; do
        # locale -a writes zh_CN.UTF-8 as zh_CN.utf8
        grep -qx "$(echo "${loc%%.*}.${loc#*.}" | tr 'A-Z' 'a-z' | sed 's/utf-8$/utf8/')" <<<"$have" && continue
        echo "Generating locale $loc"
        $sudo localedef -i "${loc%%.*}" -f "${loc#*.}" "$loc"
    done
}
# A wall clock moved forward under the running program (libfaketime), and the status line
# read back from the screen (tesseract).
TEST_PACKAGES="$TEST_PACKAGES libfaketime tesseract-ocr tesseract-ocr-eng"
