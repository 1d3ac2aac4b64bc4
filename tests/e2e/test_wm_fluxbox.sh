#!/usr/bin/env bash
# The window-manager table under fluxbox (the table is in wm_table.sh).
E2E_WM=fluxbox
source "$(dirname "$0")/wm_table.sh" "$1"
