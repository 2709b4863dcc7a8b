#!/usr/bin/env bash
# Sets up and builds the suite. Later it starts the substitute exchange, the
# server on it and a client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build
echo "Built into build/bin/:"
ls build/bin
