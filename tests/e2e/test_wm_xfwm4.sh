#!/usr/bin/env bash
# Boxes, About and the accessible positions over ten starts under xfwm4 (the table is in wm_table.sh).
E2E_WM=xfwm4
WM_STARTS=10
source "$(dirname "$0")/wm_table.sh" "$1"
