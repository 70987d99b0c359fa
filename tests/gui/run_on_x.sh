#!/bin/sh
# Runs a window test on a real X server (Xvfb) instead of offscreen; exits 77 (skipped) without one.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is missing: no X server to test on"; exit 77; }
exec xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb "$@"
