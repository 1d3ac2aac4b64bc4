#!/usr/bin/env bash
# The Windows installer under Wine, used silently as an administrator of many machines
# would: an older version installed, an upgrade refused while that copy runs and done
# once it is closed, the program started from its Start-menu shortcut, an uninstall
# refused while it runs and complete once it is closed, the user's preferences kept.
source "$(dirname "$0")/../lib.sh" "$1"
source "$(dirname "$0")/lib_wine.sh"

MSI=$(ls "$BUILD_DIR"/Tockly-*.msi)
OLD_MSI="$BUILD_DIR/tests/Tockly-2.9.0.msi"
VERSION=$(basename "$MSI" .msi | sed 's/^Tockly-//')

msi_property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v p="$2" '$1 == p { print $2 }'; }
# Windows' own name of a file of this machine.
windows_path() { "$WINE" winepath -w "$1" 2>/dev/null | tr -d '\r'; }
unix_path() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
# Each run logs to an artifact of its own; MSIEXEC_LOG is the last one.
msiexec() {
    MSIEXEC_LOG="$ARTIFACTS/msiexec-$((++MSIEXEC_RUNS)).log"
    "$WINE" msiexec /qn "$@" /l*v "$(windows_path "$MSIEXEC_LOG")"
}
MSIEXEC_RUNS=0

CODE=$(msi_property "$MSI" ProductCode)
OLD_CODE=$(msi_property "$OLD_MSI" ProductCode)
[ -n "$CODE" ] && [ "$CODE" != "$OLD_CODE" ] || e2e_fail "product codes '$CODE' and '$OLD_CODE'"

# --- The package ------------------------------------------------------------------------
# Word count bit 8: no elevation is needed. The running-copy check comes before Windows
# Installer validates anything, and the older version goes before anything is installed.
words=$(msiinfo suminfo "$MSI" | awk -F': ' '/^Source:/ { print $2 + 0 }')
((words & 8)) || e2e_fail "the package asks for elevation (word count $words)"
sequence=$(msiinfo export "$MSI" InstallExecuteSequence | tr -d '\r' | awk -F'\t' 'NR > 3 { print $3, $1 }' | sort -n | awk '{ print $2 }' | tr '\n' ' ')
[[ $sequence == *" CostFinalize CheckRunningCopy "*" InstallValidate RemoveExistingProducts InstallInitialize "* ]] ||
    e2e_fail "install sequence: $sequence"

e2e_desktop

LOCALAPPDATA=$(unix_path "$("$WINE" cmd /c 'echo %LOCALAPPDATA%' | tr -d '\r')")
APPDATA=$(unix_path "$("$WINE" cmd /c 'echo %APPDATA%' | tr -d '\r')")
INSTALL_DIR="$LOCALAPPDATA/Programs/Tockly"
INSTALLED="$INSTALL_DIR/tockly.exe"
SHORTCUT="$APPDATA/Microsoft/Windows/Start Menu/Programs/Tockly.lnk"
e2e_log "installs into $INSTALL_DIR"

# Nothing of an earlier run.
msiexec /x "$CODE" || true
msiexec /x "$OLD_CODE" || true

# The list of installed apps: Windows keeps it under HKCU or HKLM; Wine under HKLM.
apps_entry() {
    local root
    for root in HKCU HKLM; do
        "$WINE" reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /v "$2" 2>/dev/null |
            tr -d '\r' | awk -v name="$2" '$1 == name { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print; found = 1 } END { exit !found }' &&
            return 0
    done
    return 1
}
installed_apps() { "$WINE" uninstaller --list 2>/dev/null | tr -d '\r' | grep -c '|||Tockly$' || true; }
installed_version() { apps_entry "$1" DisplayVersion; }

installed_process() { pgrep -f 'Programs.Tockly.tockly\.exe' | head -n1; }
start_installed() {
    "$WINE" start "$@" >"$E2E_TMP/start.log" 2>&1
    e2e_until 600 installed_process || e2e_fail "the installed program did not start"
    PROGRAM_PID=$(installed_process)
    E2E_PIDS+=($PROGRAM_PID)
    e2e_wait_window main 600 || e2e_fail "the installed program shows no window"
}
# Not a child of this shell: its end is waited for, its exit code is not to be had.
close_installed() {
    xdotool windowactivate --sync "$(e2e_window main)" key --clearmodifiers alt+F4
    e2e_until 100 sh -c '! kill -0 "$1"' _ "$PROGRAM_PID" || e2e_fail "the installed program did not end"
}
intact() {
    [ -f "$INSTALLED" ] || e2e_fail "$1: the program file is gone"
    [ -f "$SHORTCUT" ] || e2e_fail "$1: the shortcut is gone"
    [ "$(installed_apps)" = 1 ] || e2e_fail "$1: $(installed_apps) apps entries"
}

# --- An older version, and an upgrade while it runs --------------------------------------
msiexec /i "$(windows_path "$OLD_MSI")" || e2e_fail "the older version did not install"
[ "$(installed_version "$OLD_CODE")" = 2.9.0 ] || e2e_fail "no apps entry for 2.9.0"
start_installed "$(windows_path "$INSTALLED")"
if msiexec /i "$(windows_path "$MSI")"; then e2e_fail "the upgrade went ahead over a running copy"; fi
intact "upgrade refused"
[ "$(installed_version "$OLD_CODE")" = 2.9.0 ] || e2e_fail "the refused upgrade changed the apps entry"
grep -aq "Tockly is running" "$MSIEXEC_LOG" || e2e_fail "the refusal does not say why"
close_installed

started=$(date +%s.%N)
msiexec /i "$(windows_path "$MSI")" || e2e_fail "the upgrade failed"
e2e_log "silent upgrade in $(awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f s", n - s }')"
installed_version "$OLD_CODE" && e2e_fail "the older version's apps entry is still there"

# --- The new version: files, shortcut, apps entry -----------------------------------------
intact "installed"
cmp -s "$INSTALLED" "$PROGRAM" || e2e_fail "the installed program is not the one built"
strings -a -el "$SHORTCUT" | grep -qiF 'Programs\Tockly\tockly.exe' ||
    strings -a "$SHORTCUT" | grep -qiF 'Programs\Tockly\tockly.exe' || e2e_fail "the shortcut does not lead to the program"
[ "$(apps_entry "$CODE" DisplayName)" = Tockly ] || e2e_fail "apps entry name '$(apps_entry "$CODE" DisplayName)'"
[ "$(installed_version "$CODE")" = "$VERSION" ] || e2e_fail "apps entry version '$(installed_version "$CODE")'"
[ "$(apps_entry "$CODE" Publisher)" = Tockly ] || e2e_fail "apps entry publisher '$(apps_entry "$CODE" Publisher)'"
apps_entry "$CODE" UninstallString | grep -qiF "MsiExec.exe /X$CODE" ||
    e2e_fail "uninstall command '$(apps_entry "$CODE" UninstallString)'"
[ "$(unix_path "$(apps_entry "$CODE" InstallLocation)")" = "$INSTALL_DIR/" ] ||
    e2e_fail "install location '$(apps_entry "$CODE" InstallLocation)'"
# The entry's icon is the one Windows Installer keeps for the product.
icon=$("$WINE" reg query 'HKCU\Software\Microsoft\Installer\Products' /s /v ProductIcon 2>/dev/null | tr -d '\r' |
    awk '$1 == "ProductIcon" { sub(/^ *[^ ]+ +[^ ]+ +/, ""); print }' | head -n1)
[ -n "$icon" ] && [ "$(head -c 4 "$(unix_path "$icon")" | od -An -tx1 | tr -d ' ')" = 00000100 ] ||
    e2e_fail "no icon for the apps entry ('$icon')"

# --- Started from the shortcut; its preferences are the user's ------------------------------
start_installed "$(windows_path "$SHORTCUT")"
MAIN=$(e2e_window main)
e2e_shot 01-installed-running
e2e_client_click "$MAIN" 401 313 24 206 # "Enable sound notification" off
play_sound_off() { [ "$(wine_reg_value play_sound)" = n ]; }
e2e_until 100 play_sound_off || e2e_fail "the installed program wrote no preference"

if msiexec /x "$CODE"; then e2e_fail "the uninstall went ahead over a running copy"; fi
intact "uninstall refused"
close_installed

# --- Uninstalled -------------------------------------------------------------------------
started=$(date +%s.%N)
msiexec /x "$CODE" || e2e_fail "the uninstall failed"
e2e_log "silent uninstall in $(awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { printf "%.2f s", n - s }')"
[ ! -e "$INSTALL_DIR" ] || e2e_fail "left behind: $(ls -A "$INSTALL_DIR")"
[ ! -e "$SHORTCUT" ] || e2e_fail "the shortcut is left"
[ "$(installed_apps)" = 0 ] || e2e_fail "the apps entry is left"
[ ! -e "$(unix_path "$icon")" ] || e2e_fail "the entry's icon is left"
"$WINE" reg query 'HKCU\Software\Tockly' >/dev/null 2>&1 && e2e_fail "the installation's registry key is left"
[ "$(wine_reg_value play_sound)" = n ] || e2e_fail "the preferences went with the program"
e2e_pass
