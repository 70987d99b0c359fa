#!/usr/bin/env bash
# Renders the program's icon (resources/icons/*.svg) at every size the desktops' icon theme uses.
# Run by hand when the icon changes; the PNG files are kept in resources/icons/hicolor/.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "make-icons: install librsvg2-bin" >&2; exit 1; }
id=io.github.zephyrcask.Zephyrcask
for size in 16 22 24 32 48 64 128 256; do
    folder=resources/icons/hicolor/${size}x${size}/apps
    mkdir -p "$folder"
    rsvg-convert --width "$size" --height "$size" "resources/icons/$id.svg" --output "$folder/$id.png"
done
