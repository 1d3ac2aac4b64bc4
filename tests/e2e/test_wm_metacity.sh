#!/usr/bin/env bash
# Boxes and About under metacity (the table is in wm_table.sh).
E2E_WM=metacity
source "$(dirname "$0")/wm_table.sh" "$1"
