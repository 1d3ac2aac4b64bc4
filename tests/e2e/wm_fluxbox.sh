#!/usr/bin/env bash
# The window-manager table under fluxbox. Not yet part of the suite (see wm_table.sh);
# by hand, after `apt-get install fluxbox`:
#   [WM_BOXES=0] bash tests/e2e/wm_fluxbox.sh build/bin/tockly
E2E_WM=fluxbox
source "$(dirname "$0")/wm_table.sh" "$1"
