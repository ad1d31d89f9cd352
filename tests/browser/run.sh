#!/bin/sh
# Runs every browser test file (*.test.mjs). Exits 77 (reported as skipped) when node, chromium or
# playwright-core is missing: scripts/deps.sh --tests installs all three.
cd "$(dirname "$0")" || exit 1
if ! command -v node >/dev/null 2>&1; then
    echo "browser tests skipped: node is not installed (scripts/deps.sh --tests)"; exit 77
fi
if [ -z "$CHROMIUM_PATH" ] && ! command -v chromium >/dev/null 2>&1 && ! command -v chromium-browser >/dev/null 2>&1; then
    echo "browser tests skipped: chromium is not installed and CHROMIUM_PATH is not set (scripts/deps.sh --tests)"; exit 77
fi
if [ ! -d node_modules/playwright-core ]; then
    echo "browser tests skipped: run 'npm install' in tests/browser (scripts/deps.sh --tests does)"; exit 77
fi
# One file at a time: the tests that watch the loading bar need the browser and the game to
# keep pace, which several Chromiums at once on a busy machine do not.
exec node --test --test-concurrency=1 *.test.mjs
