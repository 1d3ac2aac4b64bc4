#!/usr/bin/env bash
# The window-manager table under KWin on X11, as in a KDE Plasma session on X11, with
# its own compositor off: picom's, then none (the table is in wm_table.sh).
E2E_WM=kwin_x11
BOXES_MINIMIZE_OFFERED=1 # KWin offers minimize on every window
source "$(dirname "$0")/wm_table.sh" "$1"
