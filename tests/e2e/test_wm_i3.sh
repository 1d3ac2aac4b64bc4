#!/usr/bin/env bash
# The window-manager table under i3, a tiling manager, with its scratchpad, which can
# take any window out of view (the table is in wm_table.sh).
E2E_WM=i3
WM_ACTIONS="minimize workspace scratchpad"
source "$(dirname "$0")/wm_table.sh" "$1"
