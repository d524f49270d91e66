#!/usr/bin/env bash
# Sets everything up and starts the card. Extra arguments go to the card (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/xmascard "$@"
