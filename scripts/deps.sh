#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine. Safe to run again.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

packages=(g++ cmake ninja-build pkg-config nlohmann-json3-dev libssl-dev libcpp-httplib-dev
          libcli11-dev libboost-dev libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libsodium-dev libpq-dev
          python3 python3-fonttools python3-brotli fonts-noto-cjk vorbis-tools librsvg2-bin)
if [ "${1:-}" = "--tests" ]; then
    # PostgreSQL: the server's tests and benchmarks start a throw-away cluster of it.
    packages+=(chromium clang libclang-rt-14-dev postgresql)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from elsewhere than Debian's packages (its npm bundled): ask for the commands.
if [ "${1:-}" = "--tests" ]; then
    command -v node >/dev/null || missing+=(nodejs)
    command -v npm >/dev/null || missing+=(npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ "${1:-}" = "--tests" ] && [ -f "$here/tests/browser/package.json" ]; then
    if [ ! -d "$here/tests/browser/node_modules/playwright-core" ]; then
        (cd "$here/tests/browser" && npm install --no-audit --no-fund --silent)
    fi
fi
