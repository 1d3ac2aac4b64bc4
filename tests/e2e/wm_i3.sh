#!/usr/bin/env bash
# The window-manager table under i3, a tiling manager, with its scratchpad, which can
# take any window out of view. Not yet part of the suite (see wm_table.sh); by hand,
# after `apt-get install i3-wm`:
#   [WM_BOXES=0] bash tests/e2e/wm_i3.sh build/bin/tockly
E2E_WM=i3
WM_ACTIONS="minimize workspace scratchpad"
source "$(dirname "$0")/wm_table.sh" "$1"
