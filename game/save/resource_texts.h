#pragma once
// The game's source of data-table texts: the encrypted resources "<name>.bytes" among the
// shipped assets, each holding its table under the tag "text" and the key of role 5.
#include <string>

#include "game/data/data_tables.h"

// Tag under which every packed resource keeps its text.
inline constexpr const char* kResourceTextTag = "text";

// Throws std::runtime_error naming the table (never the password) when it cannot be read.
DataSource EncryptedResourceDataSource();
