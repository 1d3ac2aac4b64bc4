#!/usr/bin/env bash
# The window-manager table under mutter on X11, as in a GNOME session on X11. mutter
# composites by itself: the row without a compositor is left out. Not yet part of the
# suite (see wm_table.sh); by hand, after `apt-get install mutter`:
#   [WM_BOXES=0] bash tests/e2e/wm_mutter.sh build/bin/tockly
E2E_WM=mutter
WM_COMPOSITES=1
source "$(dirname "$0")/wm_table.sh" "$1"
