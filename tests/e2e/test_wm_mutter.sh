#!/usr/bin/env bash
# Boxes and About under mutter on X11, as in a GNOME session on X11. mutter
# composites by itself: the row without a compositor is left out (the table is in
# wm_table.sh).
E2E_WM=mutter
WM_COMPOSITES=1
source "$(dirname "$0")/wm_table.sh" "$1"
