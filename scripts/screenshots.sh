#!/usr/bin/env bash
# Renders the main window, every page and dialog (the save option dialog with its summary and
# refusal, the saving log) and each custom control to PNG on the offscreen
# platform: scripts/screenshots.sh [FOLDER]  (default docs/screenshots)
set -euo pipefail
cd "$(dirname "$0")/.."
folder="${1:-docs/screenshots}"
cmake --preset dev >/dev/null
cmake --build --preset dev --target mailvane_screenshots
mkdir -p "$folder"
QT_QPA_PLATFORM=offscreen build/dev/gui/mailvane_screenshots "$folder"
