#!/usr/bin/env bash
# Boxes and About under metacity (the table is in wm_table.sh). Not part of the suite,
# which runs the table under xfwm4, openbox and icewm; by hand:
#   bash tests/e2e/wm_metacity.sh build/bin/tockly
E2E_WM=metacity
source "$(dirname "$0")/wm_table.sh" "$1"
