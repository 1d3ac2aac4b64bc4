# Sourced by windows.sh and test.sh: finds or builds the static Qt for Windows.
# windows_toolkit sets TOCKLY_QT_WINDOWS to a Qt prefix whose bin/qt-cmake configures a
# program for Windows.
#
# The toolkit is Qt's qtbase at the version Debian packages for Linux, built from Debian's
# own source with mingw-w64, static, with only what the program and its tests use. It is
# built once and kept under ~/.cache/tockly; a change to the recipe (the Qt version, the
# features below or the toolchain file) builds it again. TOCKLY_WINDOWS_TOOLKIT may name a ready toolkit, a
# folder or a .tar.* archive of one, to use instead.

TOOLKIT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
TOOLKIT_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/tockly"

# Everything switched off is what neither the program nor its tests use: the program reads
# only PNG and ICO pictures and shows plain text. Debian's source has no wintab header
# (tablets off); dynamic OpenGL would stay on with OpenGL off alone; DirectWrite 3 is
# compiled only together with Direct2D.
TOOLKIT_FEATURES=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_static_runtime=ON
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF
    -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF -DFEATURE_textodfwriter=OFF
    -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_doubleconversion=OFF
)

# What the toolkit is made of: a change to any of it builds the toolkit again.
toolkit_recipe_id() {
    { echo "qt6-base $(dpkg-query -W -f='${Version}' qt6-base-dev)"; printf '%s\n' "${TOOLKIT_FEATURES[@]}";
      cat "$TOOLKIT_DIR/toolchain.cmake"; } | sha256sum | cut -c1-12
}

# A deb-src list of our own, so the machine's sources stay as they are.
toolkit_fetch_source() {
    local work="$1" version="$2" apt_dir="$TOOLKIT_CACHE/apt"
    mkdir -p "$apt_dir/lists/partial"
    local key=/usr/share/keyrings/debian-archive-keyring.gpg
    cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$key] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$key] http://deb.debian.org/debian-security bookworm-security main
LIST
    local opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
                -o "Dir::State::Lists=$apt_dir/lists")
    # apt's download user may not enter the cache under root's home.
    [ "$(id -u)" -eq 0 ] && opts+=(-o APT::Sandbox::User=root)
    apt-get "${opts[@]}" update -qq
    (cd "$work" && apt-get "${opts[@]}" source -qq "qt6-base=$version")
}

toolkit_progress() {
    local line last=-60
    while IFS= read -r line; do
        [[ "$line" == "["[0-9]* ]] || continue
        if [ $((SECONDS - last)) -ge 60 ]; then
            echo "  Qt for Windows: ${line%%]*}]"
            last=$SECONDS
        fi
    done
}

toolkit_build() {
    local prefix="$1" version work src
    version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
    work="$TOOLKIT_CACHE/work"
    rm -rf "$work" "$prefix"
    mkdir -p "$work" "$prefix"
    # The toolkit names its toolchain file by path: keep a copy with it, not the checkout's.
    cp "$TOOLKIT_DIR/toolchain.cmake" "$prefix/tockly-toolchain.cmake"
    echo "Building Qt $version for Windows (static, mingw-w64): once, then cached in $prefix."
    echo "It takes 40 to 90 minutes on two cores; the steps are counted below."
    toolkit_fetch_source "$work" "$version"
    src="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)"
    [ -n "$src" ] || { echo "qt6-base source not unpacked" >&2; return 1; }
    cmake -S "$src" -B "$work/build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/tockly-toolchain.cmake" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${TOOLKIT_FEATURES[@]}" >"$work/configure.log" 2>&1 \
        || { tail -n 40 "$work/configure.log" >&2; return 1; }
    # Ninja's [done/total seconds] line, once a minute rather than once a step.
    NINJA_STATUS="[%f/%t %es] " nice cmake --build "$work/build" --parallel "$(nproc)" 2>&1 \
        | tee "$work/build.log" | toolkit_progress
    [ "${PIPESTATUS[0]}" -eq 0 ] || { grep -m 20 -B 2 -A 10 'error' "$work/build.log" >&2; return 1; }
    cmake --install "$work/build" >/dev/null
    rm -rf "$work"
    touch "$prefix/.tockly-complete"
    echo "Qt for Windows ready: $(du -sh "$prefix" | cut -f1) in $prefix"
}

# A toolkit given from outside: a folder, or an archive unpacked once into the cache.
toolkit_given() {
    local given="$1"
    if [ -d "$given" ]; then
        TOCKLY_QT_WINDOWS="$(cd "$given" && pwd)"
    else
        local into="$TOOLKIT_CACHE/given-$(sha256sum "$given" | cut -c1-12)"
        if [ ! -f "$into/.tockly-unpacked" ]; then
            rm -rf "$into" && mkdir -p "$into"
            tar -xf "$given" -C "$into"
            touch "$into/.tockly-unpacked"
        fi
        TOCKLY_QT_WINDOWS="$(dirname "$(find "$into" -path '*/bin/qt-cmake' -print -quit)")/.."
        TOCKLY_QT_WINDOWS="$(cd "$TOCKLY_QT_WINDOWS" && pwd)"
    fi
    [ -x "$TOCKLY_QT_WINDOWS/bin/qt-cmake" ] || { echo "TOCKLY_WINDOWS_TOOLKIT=$given holds no Qt (bin/qt-cmake)" >&2; return 1; }
}

windows_toolkit() {
    install_missing cmake qt6-base-dev $WINDOWS_PACKAGES
    if [ -n "${TOCKLY_WINDOWS_TOOLKIT:-}" ]; then
        toolkit_given "$TOCKLY_WINDOWS_TOOLKIT"
        return
    fi
    local prefix="$TOOLKIT_CACHE/qt-windows-$(toolkit_recipe_id)"
    [ -f "$prefix/.tockly-complete" ] || toolkit_build "$prefix"
    TOCKLY_QT_WINDOWS="$prefix"
}
