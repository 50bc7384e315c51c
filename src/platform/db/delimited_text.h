#pragma once
// Delimited text (CSV, TSV) read as one table: the header line gives the
// field names, every further line a record.
//
// Encodings: UTF-8 with or without its byte-order mark, UTF-16 with its mark
// (what spreadsheets save as "Unicode text"), otherwise GBK. Fields follow
// the usual quoting: a field in double quotes may hold the delimiter, line
// breaks and doubled quotes. An empty field without quotes is null, "" is an
// empty text, so a missing value and an empty one stay apart.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace db {

struct TDelimitedTable {
    struct Cell {
        std::uint32_t Offset = 0; // into Text
        std::uint32_t Length = 0;
        bool Null = false;
    };
    std::vector<std::string> Names; // CP936, one per column, each different
    std::string Text;               // CP936 text of every cell, one after the other
    std::vector<Cell> Cells;        // row after row, Names.size() a row

    std::size_t RowCount() const { return Names.empty() ? 0 : Cells.size() / Names.size(); }
    std::string_view CellText(const Cell& c) const { return {Text.data() + c.Offset, c.Length}; }
};

// Whether a file of this name is read as delimited text: *.csv, *.tsv,
// *.tab and *.txt, in any letter case.
bool IsDelimitedTextName(std::string_view utf8Name);

// The delimiter a file's name asks for: tab for ".tsv" and ".tab", none
// (found from the header line) otherwise.
char DelimiterForName(std::string_view utf8Name);

// Reads all of `bytes`. `delimiter` 0 takes the one of comma, tab and
// semicolon that the header line holds most of (comma when none). Raises
// EDatabaseError naming `displayName` (CP936) and the line of the fault: no
// header line, a record with another number of fields than the header, a
// quote never closed, text after a closing quote.
TDelimitedTable ReadDelimitedText(std::string_view bytes, const std::string& displayName,
                                  char delimiter = 0);

} // namespace db
