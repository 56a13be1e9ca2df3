#!/usr/bin/env bash
# Sets up, builds and starts Mailvane.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh dev
exec build/dev/gui/mailvane "$@"
