#!/usr/bin/env bash
# Boxes and About under icewm (the table is in wm_table.sh).
E2E_WM=icewm
source "$(dirname "$0")/wm_table.sh" "$1"
