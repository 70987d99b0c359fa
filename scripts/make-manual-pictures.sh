#!/usr/bin/env bash
# Renders the manual's pictures with the program itself (zephyrcask --screenshot), on sample data in a
# temporary home, so that the pictures always show the program as it is.
# Usage: scripts/make-manual-pictures.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config/zephyrcask" "$home/data/zephyrcask" "$home/Documents/Letters"
python3 - "$home" <<'PY'
import struct, sys
home = sys.argv[1]
def s(text):
    data = text.encode()
    return bytes([len(data)]) + data
def i(number):
    return struct.pack('<i', number)
db = home + '/data/zephyrcask/'
open(home + '/config/zephyrcask/ZCPath.dat', 'wb').write(s(db))
slots = [("Documents", (3, 14, 2026, 9, 30, 0), "Letters and notes"), ("Photos", (5, 2, 2026, 18, 4, 11), "")]
catalogue = b''.join(s(n) + b''.join(i(v) for v in t) + s(c) for n, t, c in slots) + b'\0' * 26 * 18
open(db + 'Zephyrcask10.dat', 'wb').write(catalogue)
records = [("B", "11/28/2026 20:15:3", "Documents", "2", "1"), ("R", "12/1/2026 8:2:45", "Documents", "2", "1")]
open(db + 'ZCLog.dat', 'wb').write(i(len(records)) + b''.join(b''.join(s(t) for t in r) for r in records))
items = [(home + '/Documents/Letters', '/media/backup/Letters')]
open(db + 'ZCprofile0.dat', 'wb').write(i(len(items)) + b''.join(s(a) + s(b) for a, b in items))
PY
for tab in 0 1 2 3; do
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" QT_QPA_PLATFORM=offscreen \
        "$build/bin/zephyrcask" --screenshot "resources/help/tab-$tab.png" --tab "$tab"
done
echo "Wrote resources/help/tab-0.png to tab-3.png"
