// Feeds arbitrary bytes to the data-table reader and to the JSON library's event parser side by
// side: both must accept or reject them alike, and give the same rows and cells when they accept.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/table_cells_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TableCells mine;  // reused, as the game reuses it from table to table
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string diff = tabletest::DiffAgainstLibrary(mine, body);
    if (!diff.empty()) {
        std::fprintf(stderr, "table reader differs from the library: %s\n", diff.c_str());
        __builtin_trap();
    }
    return 0;
}
