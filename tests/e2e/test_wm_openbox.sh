#!/usr/bin/env bash
# Boxes and About under openbox (the table is in wm_table.sh).
E2E_WM=openbox
BOXES_MINIMIZE_OFFERED=1 # openbox offers minimize on every window
source "$(dirname "$0")/wm_table.sh" "$1"
