#!/usr/bin/env bash
# Builds the save-store fuzz target with clang's libFuzzer and runs it for a bounded time.
# Usage: run_fuzz.sh BUILD_DIR [SECONDS]. Exits 0 without running when clang++ is missing.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:?build dir}/fuzz"
seconds="${2:-30}"
cxx="$(command -v clang++ || true)"
if [ -z "$cxx" ]; then
    echo "clang++ not found: fuzz run skipped"
    exit 0
fi
mkdir -p "$out/corpus"
"$cxx" -std=c++20 -O1 -g -fwrapv -ffp-contract=off -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$src" \
    "$src/tests/fuzz/save_store_fuzz.cpp" "$src/engine/tag_store.cpp" "$src/engine/crypto.cpp" \
    "$src/engine/atomic_file.cpp" -lcrypto -lsodium -o "$out/save_store_fuzz"
# A small valid store seeds the corpus so the run starts past the header checks.
if [ -d "$src/tests/fuzz/corpus" ]; then cp -n "$src"/tests/fuzz/corpus/* "$out/corpus/" 2>/dev/null || true; fi
"$out/save_store_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 -print_final_stats=1 \
    "$out/corpus" 2>&1 | tail -n 40
