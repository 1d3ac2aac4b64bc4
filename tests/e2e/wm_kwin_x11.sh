#!/usr/bin/env bash
# The window-manager table under KWin on X11, as in a KDE Plasma session on X11, with
# its own compositor off: picom's, then none. Not yet part of the suite: in 2 runs of 3
# KWin maps the Minimize question at 0,0. By hand (see wm_table.sh), after
# `apt-get install kwin-x11`:
#   [WM_BOXES=0] bash tests/e2e/wm_kwin_x11.sh build/bin/tockly
E2E_WM=kwin_x11
BOXES_MINIMIZE_OFFERED=1 # KWin offers minimize on every window
source "$(dirname "$0")/wm_table.sh" "$1"
