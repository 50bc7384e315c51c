/*
 * Turns the bytes of a delimited text file into one table of CP936 text cells and serves it as a
 * Backend. ReadDelimitedText decodes the bytes to UTF-8 by byte-order mark or by a strict UTF-8
 * test, and picks a delimiter from the header line when none is given. RecordReader then reads
 * records: the first names the columns, and every later one must have that many fields. Each
 * field's CP936 text is appended to one buffer and addressed by a 32-bit offset and length.
 * DelimitedTextBackend sizes each column from its longest value and hands out rows as string
 * values, or as nulls for empty unquoted fields.
 */
#include "platform/db/delimited_text.h"

#include "platform/db/backend.h"
#include "platform/db/database_error.h"
#include "platform/db/unicode.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"
#include "platform/text/cp936.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace db {
namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        char32_t code;
        // Lead bytes 0xC0, 0xC1 and 0xF5 and above fall to the else branch. The checks after the
        // loop reject what a valid lead byte still allows: E0 80 80 decodes to 0, which is below
        // 0x800, and ED A0 80 decodes to the surrogate 0xD800.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (n - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i + k] & 0x3F);
        }
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// The file's text as UTF-8, by its byte-order mark or, without one, by
// whether it is valid UTF-8 (GBK otherwise: Chinese GBK text is almost never
// valid UTF-8, and plain ASCII reads the same either way).
std::string ToUtf8(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return std::string(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE")) return Utf16LeToUtf8(bytes.substr(2));
    // Big-endian UTF-16 is made little-endian by swapping each byte pair, then decoded the same
    // way; an odd last byte stays where it is.
    if (bytes.starts_with("\xFE\xFF")) {
        std::string swapped(bytes.substr(2));
        for (std::size_t i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(swapped[i], swapped[i + 1]);
        return Utf16LeToUtf8(swapped);
    }
    if (IsUtf8(bytes)) return std::string(bytes);
    return text::Cp936ToUtf8(bytes);
}

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The delimiter the header line (up to its first line break outside quotes)
// holds most of; comma on a tie.
char DetectDelimiter(std::string_view s) {
    // Each quote character toggles counting off and on, so delimiters inside a quoted header name
    // are not counted. Tab wins a tie with semicolon but not with comma, and semicolon must beat
    // both: "a;b\tc" gives tab, and "a,b;c" gives comma.
    std::size_t comma = 0, tab = 0, semicolon = 0;
    bool quoted = false;
    for (char c : s) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (IsLineEnd(c)) break;
        comma += c == ',';
        tab += c == '\t';
        semicolon += c == ';';
    }
    if (tab > comma && tab >= semicolon) return '\t';
    if (semicolon > comma && semicolon > tab) return ';';
    return ',';
}

struct Field {
    std::string text; // UTF-8
    bool null = false;
};

class RecordReader {
public:
    RecordReader(std::string_view text, char delimiter, const std::string& displayName)
        : s_(text), delimiter_(delimiter), display_(displayName) {}

    // The next record's fields and the line it starts on; false at the end.
    // Empty lines hold no record.
    bool Next(std::vector<Field>& fields, std::size_t& count, std::size_t& line) {
        while (pos_ < s_.size() && IsLineEnd(s_[pos_])) SkipLineEnd();
        // Blank lines were skipped above, and each was still counted in line_, so line reports
        // where the record starts in the file.
        if (pos_ >= s_.size()) return false;
        line = line_;
        count = 0;
        for (;;) {
            // fields is reused across records and only grows; count, not fields.size(), says how
            // many fields belong to this record.
            if (count == fields.size()) fields.emplace_back();
            Field& f = fields[count++];
            f.text.clear();
            f.null = false;
            if (pos_ < s_.size() && s_[pos_] == '"')
                ReadQuoted(f.text, count);
            else
                ReadPlain(f);
            // A delimiter as the last character loops once more and yields a final empty, null
            // field, so "a,b," has three fields.
            if (pos_ >= s_.size()) return true;
            if (s_[pos_] == delimiter_) {
                ++pos_;
                continue;
            }
            // Both readers stop only at a delimiter, a line end or the end of the text, so
            // anything here is a line break. SkipLineEnd takes CRLF as a single break.
            SkipLineEnd();
            return true;
        }
    }

    [[noreturn]] void Fail(std::size_t line, const std::string& what) const {
        throw EDatabaseError(
            rtl::TrMessage("db", "'%1' line %2: %3", {display_, std::to_string(line), what}));
    }

private:
    void SkipLineEnd() {
        if (s_[pos_] == '\r' && pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }

    void ReadPlain(Field& f) {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != delimiter_ && !IsLineEnd(s_[pos_])) {
            if (s_[pos_] == '\0')
                Fail(line_, rtl::TrMessage("db", "a NUL byte: this is not a text file"));
            ++pos_;
        }
        f.text.assign(s_.substr(start, pos_ - start));
        // An empty unquoted field is null, while a quoted field is never null: in a,,"" the second
        // field is null and the third is an empty string.
        f.null = f.text.empty();
    }

    void ReadQuoted(std::string& out, std::size_t fieldNumber) {
        // An unclosed quote is reported at the line where its field opened, not at the end of the
        // file.
        const std::size_t opened = line_;
        ++pos_;
        for (;;) {
            if (pos_ >= s_.size())
                Fail(opened, rtl::TrMessage("db", "the quote that opens field %1 is never closed",
                                            {std::to_string(fieldNumber)}));
            const char c = s_[pos_];
            if (c == '"') {
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '"') {
                    out.push_back('"');
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            if (c == '\0') Fail(line_, rtl::TrMessage("db", "a NUL byte: this is not a text file"));
            // Line breaks inside quotes are kept in the text and still advance line_. CRLF counts
            // once, at its LF, and a lone CR counts by itself, so later messages name the right
            // line.
            if (c == '\n' || (c == '\r' && !(pos_ + 1 < s_.size() && s_[pos_ + 1] == '\n')))
                ++line_;
            out.push_back(c);
            ++pos_;
        }
        // Blanks may stand between the closing quote and the delimiter.
        while (pos_ < s_.size() && (s_[pos_] == ' ' || (s_[pos_] == '\t' && delimiter_ != '\t')))
            ++pos_;
        // Any other character after the closing quote, as in "x"y, is an error rather than part of
        // the field.
        if (pos_ < s_.size() && s_[pos_] != delimiter_ && !IsLineEnd(s_[pos_]))
            Fail(line_, rtl::TrMessage("db", "text after the closing quote of field %1",
                                       {std::to_string(fieldNumber)}));
    }

    std::string_view s_;
    char delimiter_;
    const std::string& display_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
};

std::string TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// Header names as fields: blanks around them dropped; an empty one named
// after its column, and one that repeats an earlier name (statements find
// names ignoring ASCII case) given its column number, so every column can
// be named in a statement.
std::vector<std::string> FieldNames(const std::vector<Field>& header, std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        // Blanks are trimmed only from names; data fields keep theirs.
        std::string name = Utf8ToCp936(TrimBlanks(header[i].text));
        const std::string number = std::to_string(i + 1);
        if (name.empty()) name = "Field" + number;
        while (FindName(names, name) != kNotFound) name += "_" + number;
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

bool IsDelimitedTextName(std::string_view utf8Name) {
    const std::string lower = rtl::LowerCase(std::string(utf8Name));
    for (const char* ending : {".csv", ".tsv", ".tab", ".txt"})
        if (lower.ends_with(ending)) return true;
    return false;
}

char DelimiterForName(std::string_view utf8Name) {
    const std::string lower = rtl::LowerCase(std::string(utf8Name));
    // Returning 0 lets DetectDelimiter choose for .csv and .txt; .tsv and .tab always use tab.
    return lower.ends_with(".tsv") || lower.ends_with(".tab") ? '\t' : 0;
}

TDelimitedTable ReadDelimitedText(std::string_view bytes, const std::string& displayName,
                                  char delimiter) {
    const std::string utf8 = ToUtf8(bytes);
    if (delimiter == 0) delimiter = DetectDelimiter(utf8);
    RecordReader reader(utf8, delimiter, displayName);
    TDelimitedTable table;
    std::vector<Field> fields;
    std::size_t count = 0, line = 0;
    // Empty input, or input made only of line breaks, holds no record and so no header.
    if (!reader.Next(fields, count, line))
        throw EDatabaseError(
            rtl::TrMessage("db", "'%1' has no header line naming its fields", {displayName}));
    table.Names = FieldNames(fields, count);
    const std::size_t columns = table.Names.size();
    std::string scratch;
    while (reader.Next(fields, count, line)) {
        // A row whose field count differs from the header's fails with the line it starts on. This
        // keeps Cells at exactly Names.size() values per row, one row after another.
        if (count != columns)
            reader.Fail(line, rtl::TrMessage("db",
                                             count == 1 ? "%1 field where the header line has %2"
                                                        : "%1 fields where the header line has %2",
                                             {std::to_string(count), std::to_string(columns)}));
        for (std::size_t i = 0; i < count; ++i) {
            TDelimitedTable::Cell cell;
            cell.Null = fields[i].null;
            Utf8ToCp936(fields[i].text, scratch);
            // Offsets and lengths are 32-bit, so the combined text is capped at the uint32
            // maximum, and the check comes before the append.
            if (table.Text.size() + scratch.size() > std::numeric_limits<std::uint32_t>::max())
                throw EDatabaseError(
                    rtl::TrMessage("db", "'%1' is too large to be read", {displayName}));
            cell.Offset = static_cast<std::uint32_t>(table.Text.size());
            cell.Length = static_cast<std::uint32_t>(scratch.size());
            table.Text += scratch;
            table.Cells.push_back(cell);
        }
    }
    return table;
}

} // namespace db

namespace db {
namespace {

// A delimited text file as one table of text columns, read whole when it
// opens (standard input can be read only once, and a file changing while
// labels print should not change them).
class DelimitedTextBackend : public Backend {
public:
    DelimitedTextBackend(std::string tableName, TDelimitedTable table)
        : names_{std::move(tableName)}, table_(std::move(table)) {
        // Text columns, sized by their longest value as Access sizes text;
        // longer than a text column holds, a memo.
        std::vector<std::size_t> longest(table_.Names.size(), 1);
        for (std::size_t i = 0; i < table_.Cells.size(); ++i) {
            const std::string_view value = table_.CellText(table_.Cells[i]);
            // Characters are counted in CP936: a byte of 0x81 or above that has another byte after
            // it counts together with that byte as one character, so two Chinese characters in
            // four bytes count as 2. Every column starts at 1, so a column whose values are all
            // empty still gets size 1.
            std::size_t characters = 0;
            for (std::size_t k = 0; k < value.size(); ++k, ++characters)
                if (static_cast<unsigned char>(value[k]) >= 0x81 && k + 1 < value.size()) ++k;
            // Cells lie row after row, so a cell's index modulo the column count gives its column.
            std::size_t& column = longest[i % longest.size()];
            column = std::max(column, characters);
        }
        for (std::size_t i = 0; i < table_.Names.size(); ++i) {
            TColumnInfo info;
            info.Name = table_.Names[i];
            // Over 255 characters the column becomes ftMemo, with size 0.
            info.DataType = longest[i] > kLongestText ? ftMemo : ftString;
            info.Size = info.DataType == ftString ? static_cast<int>(longest[i]) : 0;
            columns_.push_back(std::move(info));
        }
    }

    const std::vector<std::string>& TableNames() const override { return names_; }

    std::vector<TColumnInfo> Columns(std::size_t table) override {
        if (table != 0) throw EDatabaseError("table index out of range");
        return columns_;
    }

    void ReadRows(std::size_t table, const std::vector<std::size_t>& wanted,
                  const RowSink& onRow) override {
        if (table != 0) throw EDatabaseError("table index out of range");
        const std::size_t width = columns_.size();
        for (std::size_t w : wanted)
            if (w >= width) throw EDatabaseError("column index out of range");
        // One row vector is reused for every call. The sink may move values out, and every entry
        // is reassigned before the next call.
        std::vector<Value> row(wanted.size());
        for (std::size_t r = 0, rows = table_.RowCount(); r < rows; ++r) {
            for (std::size_t k = 0; k < wanted.size(); ++k) {
                // Row r starts at r * width in the flat cell list; the wanted indexes were
                // range-checked above.
                const TDelimitedTable::Cell& cell = table_.Cells[r * width + wanted[k]];
                if (cell.Null)
                    row[k] = Value();
                else
                    row[k].AssignText(Value::Kind::String, table_.CellText(cell));
            }
            onRow(row);
        }
    }

private:
    static constexpr std::size_t kLongestText = 255;
    std::vector<std::string> names_;
    TDelimitedTable table_;
    std::vector<TColumnInfo> columns_;
};

} // namespace

std::unique_ptr<Backend> OpenDelimitedText(std::string_view bytes, const std::string& tableName,
                                           const std::string& displayName, char delimiter) {
    return std::make_unique<DelimitedTextBackend>(tableName,
                                                  ReadDelimitedText(bytes, displayName, delimiter));
}

} // namespace db
