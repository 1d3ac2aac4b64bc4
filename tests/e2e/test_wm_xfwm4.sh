#!/usr/bin/env bash
# Boxes and About under xfwm4 (the table is in wm_table.sh).
E2E_WM=xfwm4
source "$(dirname "$0")/wm_table.sh" "$1"
