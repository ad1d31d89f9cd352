#!/usr/bin/env bash
# Builds one fuzz target with clang's libFuzzer and runs it for a bounded time.
# Usage: run_fuzz.sh BUILD_DIR [SECONDS] [TARGET]. TARGET is save_store (the default) or
# table_cells. Exits 0 without running when clang++ is missing.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
out="${1:?build dir}/fuzz"
seconds="${2:-30}"
target="${3:-save_store}"
cxx="$(command -v clang++ || true)"
if [ -z "$cxx" ]; then
    echo "clang++ not found: fuzz run skipped"
    exit 0
fi
case "$target" in
    save_store)
        sources=("$src/engine/tag_store.cpp" "$src/engine/crypto.cpp" "$src/engine/atomic_file.cpp")
        libs=(-lcrypto)
        # A small valid store seeds the corpus so the run starts past the header checks.
        seeds="$src/tests/fuzz/corpus"
        corpus="$out/corpus"
        extra=()
        ;;
    table_cells)
        sources=("$src/game/data/table_cells.cpp")
        libs=()
        seeds="$src/tests/fuzz/table_cells_corpus"
        corpus="$out/table_cells_corpus"
        extra=(-dict="$src/tests/fuzz/table_cells.dict")
        ;;
    *)
        echo "unknown fuzz target: $target"
        exit 2
        ;;
esac
mkdir -p "$corpus"
"$cxx" -std=c++20 -O1 -g -fwrapv -ffp-contract=off -fsanitize=fuzzer,address,undefined \
    -fno-sanitize-recover=undefined -I"$src" \
    "$src/tests/fuzz/${target}_fuzz.cpp" "${sources[@]}" "${libs[@]}" -o "$out/${target}_fuzz"
if [ -d "$seeds" ]; then cp -n "$seeds"/* "$corpus/" 2>/dev/null || true; fi
"$out/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 -print_final_stats=1 \
    "${extra[@]}" "$corpus" 2>&1 | tail -n 40
