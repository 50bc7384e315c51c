#pragma once
// One input of the delimited-text fuzzer, shared with the corpus replay: the
// first byte picks the delimiter (found, comma, tab, semicolon), the rest is
// the file. The reader must give a table whose every cell lies inside its
// text, or refuse with EDatabaseError; never read outside the bytes, loop or
// crash.

#include "platform/db/backend.h"
#include "platform/db/database_error.h"
#include "platform/db/delimited_text.h"

#include <string>

namespace fuzzcase {

inline void ReadDelimitedTextInput(const std::string& input) {
    if (input.empty()) return;
    static const char kDelimiters[] = {0, ',', '\t', ';'};
    const char delimiter = kDelimiters[static_cast<unsigned char>(input[0]) % 4];
    const std::string_view bytes = std::string_view(input).substr(1);
    try {
        const db::TDelimitedTable table = db::ReadDelimitedText(bytes, "fuzz.csv", delimiter);
        if (table.Names.empty() || table.Cells.size() % table.Names.size() != 0) __builtin_trap();
        for (const db::TDelimitedTable::Cell& cell : table.Cells)
            if (cell.Offset > table.Text.size() || cell.Length > table.Text.size() - cell.Offset ||
                (cell.Null && cell.Length != 0))
                __builtin_trap();
        for (std::size_t i = 0; i < table.Names.size(); ++i)
            if (table.Names[i].empty() || db::FindName(table.Names, table.Names[i]) != i)
                __builtin_trap();
    } catch (const db::EDatabaseError&) {
    }
}

} // namespace fuzzcase
