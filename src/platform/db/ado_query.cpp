/*
 * Runs a parsed SELECT against a connection's backend and keeps every matching row in memory for
 * cursor-style reading. Open parses the statement and plans which table columns to read, reading
 * each only once. It streams rows through the LIKE conditions and packs the rows that pass into
 * power-of-two chunks of compact cells, whose text lives in shared blocks. Columns the source
 * leaves untyped take a type from the stored values. TField objects read the current row's cell
 * through their query. Every move goes through SetCurrent, which bumps the position_ counter that
 * field caches compare against, and each Open bumps a generation that older bookmarks must match.
 */
#include "platform/db/ado_query.h"

#include "platform/db/ado_connection.h"
#include "platform/db/backend.h"
#include "platform/db/database_error.h"
#include "platform/db/sql_statement.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace db {
namespace {

// A null never matches any pattern. String and byte values are matched on their raw text, and
// every other kind on its ToString form.
bool Matches(const Value& v, const std::string& pattern) {
    if (v.IsNull()) return false;
    if (v.GetKind() == Value::Kind::String || v.GetKind() == Value::Kind::Bytes)
        return LikeMatch(v.Text(), pattern);
    return LikeMatch(v.ToString(), pattern);
}

using StoredCell = TADOQuery::StoredCell;

// Columns whose kind the file does not declare take the kind of their values.
TFieldType KindOfValues(const std::vector<std::vector<StoredCell>>& chunks, std::size_t columns,
                        std::size_t column) {
    // Scans one column of every stored row, stepping by the row width through each chunk. Nulls
    // are skipped, so a column holding only nulls stays ftUnknown. Integers outside the 32-bit
    // range count as ftLargeint.
    TFieldType kind = ftUnknown;
    for (const std::vector<StoredCell>& chunk : chunks) {
        for (std::size_t i = column; i < chunk.size(); i += columns) {
            const StoredCell& v = chunk[i];
            TFieldType k = ftUnknown;
            switch (v.kind) {
            case Value::Kind::Null:
                continue;
            case Value::Kind::Boolean:
                k = ftBoolean;
                break;
            case Value::Kind::Integer:
                k = v.u.i < std::numeric_limits<std::int32_t>::min() ||
                            v.u.i > std::numeric_limits<std::int32_t>::max()
                        ? ftLargeint
                        : ftInteger;
                break;
            case Value::Kind::Float:
                k = ftFloat;
                break;
            case Value::Kind::DateTime:
                k = ftDateTime;
                break;
            case Value::Kind::String:
                k = ftString;
                break;
            case Value::Kind::Bytes:
                k = ftBlob;
                break;
            }
            // An ftInteger column widens to ftLargeint, and an ftLargeint column accepts ftInteger
            // values. Any other clash ends the scan: with a string on either side the result is
            // ftString, and otherwise the kind found first stands.
            if (kind == ftUnknown || (kind == ftInteger && k == ftLargeint))
                kind = k;
            else if (kind != k && !(kind == ftLargeint && k == ftInteger))
                return kind == ftString || k == ftString ? ftString : kind;
        }
    }
    return kind;
}

// What a statement reads from its table: each table column it needs is read
// once, into a slot; output columns and conditions name their slot.
struct QueryPlan {
    std::vector<TColumnInfo> output;
    std::vector<std::size_t> wanted; // the table column of each slot
    // For each output column, the slot that holds its value.
    std::vector<std::size_t> outputSlot;
    // For each WHERE condition in order, the slot it tests; patterns lines up with this vector
    // index for index.
    std::vector<std::size_t> conditionSlot;
    std::vector<std::string> patterns; // of the conditions
};

std::size_t FindTable(const Backend& backend, const std::string& name) {
    const std::size_t table = backend.FindTable(name);
    if (table == kNotFound) RaiseMissingTable(name);
    return table;
}

QueryPlan PlanQuery(const TSelectStatement& st, const std::string& tableName,
                    const std::vector<TColumnInfo>& columns) {
    std::vector<std::string> columnNames;
    for (const TColumnInfo& c : columns) columnNames.push_back(c.Name);
    // Lookup is exact first and then ignores ASCII case. A miss raises a translated message that
    // names both the column and the table.
    auto column = [&](const std::string& name, const char* message) {
        const std::size_t i = FindName(columnNames, name);
        if (i == kNotFound) throw EDatabaseError(rtl::TrMessage("db", message, {name, tableName}));
        return i;
    };
    QueryPlan plan;
    // Returns the slot already reading that table column, or adds a new one, so a column both
    // selected and tested is read only once. For example, SELECT a, b ... WHERE a LIKE ... reads a
    // into slot 0 and b into slot 1, and the condition tests slot 0.
    auto slot = [&](std::size_t col) {
        for (std::size_t k = 0; k < plan.wanted.size(); ++k)
            if (plan.wanted[k] == col) return k;
        plan.wanted.push_back(col);
        return plan.wanted.size() - 1;
    };
    if (st.AllColumns) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            plan.outputSlot.push_back(slot(i));
            plan.output.push_back(columns[i]);
        }
    } else {
        for (const TSelectItem& item : st.Items) {
            const std::size_t i = column(item.Column, "Unknown column '%1' in table '%2'");
            plan.outputSlot.push_back(slot(i));
            plan.output.push_back(columns[i]);
            // An alias renames only the output field; conditions still name the table's own
            // columns.
            if (!item.Alias.empty()) plan.output.back().Name = item.Alias;
        }
    }
    for (const TLikeCondition& c : st.Where) {
        plan.conditionSlot.push_back(
            slot(column(c.Column, "Unknown column '%1' in WHERE in table '%2'")));
        plan.patterns.push_back(c.Pattern);
    }
    return plan;
}

// Text kept in large blocks, so that storing a value allocates nothing.
class TextBlocks {
public:
    // Empty text takes no space and returns nullptr, so readers go by length 0 rather than by the
    // pointer. Text over a quarter block (16 KiB) gets its own exact-size block and leaves the
    // current block open for small texts. Otherwise a fresh 64 KiB block starts whenever the rest
    // of the current one is too short, and that leftover rest stays unused.
    const char* Add(std::string_view text) {
        if (text.empty()) return nullptr;
        if (text.size() > kBlock / 4) return Copy(blocks_.emplace_back(Block(text.size())), text);
        if (text.size() > left_) {
            at_ = blocks_.emplace_back(Block(kBlock)).get();
            left_ = kBlock;
        }
        const char* p = at_;
        std::memcpy(at_, text.data(), text.size());
        at_ += text.size();
        left_ -= text.size();
        return p;
    }
    // Moves the blocks out; pointers already handed out stay valid as long as the taker keeps the
    // blocks.
    std::vector<std::unique_ptr<char[]>> Take() { return std::move(blocks_); }

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    static std::unique_ptr<char[]> Block(std::size_t size) {
        return std::unique_ptr<char[]>(new char[size]);
    }
    static const char* Copy(const std::unique_ptr<char[]>& block, std::string_view text) {
        std::memcpy(block.get(), text.data(), text.size());
        return block.get();
    }
    // Each block is a separate allocation that the vector only points to, so adding blocks never
    // moves text already stored.
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* at_ = nullptr;
    std::size_t left_ = 0;
};

// Booleans go into the integer slot as 0 or 1, and dates share the double slot with floats. Text
// is copied into texts. The kind field keeps these apart for Load.
StoredCell Store(const Value& v, TextBlocks& texts) {
    StoredCell c;
    c.kind = v.GetKind();
    switch (c.kind) {
    case Value::Kind::Null:
        break;
    case Value::Kind::Boolean:
        c.u.i = v.AsBoolean() ? 1 : 0;
        break;
    case Value::Kind::Integer:
        c.u.i = v.AsInteger();
        break;
    case Value::Kind::Float:
    case Value::Kind::DateTime:
        c.u.d = v.AsFloat();
        break;
    case Value::Kind::String:
    case Value::Kind::Bytes:
        // Lengths are kept in 32 bits, so a longer text is refused rather than cut.
        if (v.Text().size() > std::numeric_limits<std::uint32_t>::max())
            throw EDatabaseError(rtl::TrMessage("db", "A value is too long to be read"));
        c.length = static_cast<std::uint32_t>(v.Text().size());
        c.u.text = texts.Add(v.Text());
        break;
    }
    return c;
}

// The rows of a query, in chunks of about the same size: no copying of what
// is read as a large table grows, and no large block for a small one. A
// chunk holds a power of two rows, so finding a row takes no division.
struct RowStore {
    std::vector<std::vector<StoredCell>> chunks; // row after row
    TextBlocks texts;
    std::size_t rows = 0;
    unsigned chunkShift = 0;
};

RowStore ReadMatchingRows(Backend& backend, std::size_t table, const QueryPlan& plan,
                          std::size_t chunkValues) {
    RowStore store;
    const std::size_t width = std::max<std::size_t>(1, plan.outputSlot.size());
    while ((std::size_t(2) << store.chunkShift) * width <= chunkValues) ++store.chunkShift;
    const std::size_t chunkRows = std::size_t(1) << store.chunkShift;
    try {
        backend.ReadRows(table, plan.wanted, [&](std::vector<Value>& row) {
            for (std::size_t i = 0; i < plan.conditionSlot.size(); ++i)
                if (!Matches(row[plan.conditionSlot[i]], plan.patterns[i])) return;
            // A row number whose low chunkShift bits are zero starts a new chunk. The first chunk
            // is not reserved, so a small result takes only what it uses. Each later chunk
            // reserves a full chunk at once and never reallocates.
            if ((store.rows & (chunkRows - 1)) == 0) {
                store.chunks.emplace_back();
                if (store.chunks.size() > 1) store.chunks.back().reserve(chunkRows * width);
            }
            std::vector<StoredCell>& chunk = store.chunks.back();
            for (std::size_t slot : plan.outputSlot) chunk.push_back(Store(row[slot], store.texts));
            ++store.rows;
        });
    } catch (const EDatabaseError&) {
        // EDatabaseError derives from EfrError, so this handler must come first; that way it
        // passes on unchanged instead of being rewrapped below.
        throw;
    } catch (const EfrError& e) {
        // A value the backend could not convert: the table is what failed.
        throw EDatabaseError(rtl::TrMessage("db", "The table cannot be read: %1", {e.what()}));
    }
    return store;
}

std::vector<std::unique_ptr<TField>> MakeFields(TADOQuery* query, const QueryPlan& plan,
                                                const RowStore& store) {
    std::vector<std::unique_ptr<TField>> fields;
    for (std::size_t k = 0; k < plan.output.size(); ++k) {
        TFieldType type = plan.output[k].DataType;
        // Only columns the backend reports as ftUnknown take a kind from the values read, which is
        // why fields are built after the rows.
        if (type == ftUnknown) type = KindOfValues(store.chunks, plan.output.size(), k);
        fields.push_back(std::make_unique<TField>(query, static_cast<int>(k), plan.output[k].Name,
                                                  type, plan.output[k].Size));
    }
    return fields;
}

} // namespace

TField::TField(TADOQuery* dataSet, int index, std::string name, TFieldType type, int size)
    : dataSet_(dataSet), index_(index), name_(std::move(name)), dataType_(type), size_(size) {}

const Value& TField::AsValue() const {
    // The value is rebuilt only when the query has moved since it was last built. Every SetCurrent
    // bumps position_, so a cached Value is never reused for another row.
    if (madeAt_ != dataSet_->position_) {
        const StoredCell* cell = dataSet_->CurrentCell(index_);
        if (cell)
            TADOQuery::Load(*cell, value_);
        else
            value_ = Value();
        madeAt_ = dataSet_->position_;
    }
    return value_;
}

bool TField::IsNull() const {
    const StoredCell* cell = dataSet_->CurrentCell(index_);
    return cell == nullptr || cell->kind == Value::Kind::Null;
}

std::string TField::AsString() const {
    const StoredCell* cell = dataSet_->CurrentCell(index_);
    if (cell && (cell->kind == Value::Kind::String || cell->kind == Value::Kind::Bytes))
        return cell->length ? std::string(cell->u.text, cell->length) : std::string();
    return AsValue().ToString();
}

TADOQuery::TADOQuery(TADOConnection* connection) {
    SetConnection(connection);
}

TADOQuery::~TADOQuery() {
    Close();
    if (connection_) connection_->Detach(this);
}

void TADOQuery::SetConnection(TADOConnection* connection) {
    if (connection == connection_) return;
    // The query closes before switching, since the rows it holds were read through the old
    // connection.
    Close();
    if (connection_) connection_->Detach(this);
    connection_ = connection;
    if (connection_) connection_->Attach(this);
}

void TADOQuery::SetSQL(std::string sql) {
    Close();
    sql_ = std::move(sql);
}

void TADOQuery::Open() {
    if (active_) return;
    if (!connection_) throw EDatabaseError("The query has no connection");
    // The statement is parsed before the connection opens, so a malformed statement fails without
    // opening the data source.
    const TSelectStatement st = ParseSelect(sql_);
    if (!connection_->Connected()) connection_->Open();
    Backend& backend = connection_->GetBackend();
    const std::size_t table = FindTable(backend, st.Table);
    const QueryPlan plan = PlanQuery(st, backend.TableName(table), backend.Columns(table));
    RowStore store = ReadMatchingRows(backend, table, plan, kChunkValues);

    // Fields are made while store still holds the chunks, because MakeFields scans them.
    // Afterwards cells_ and texts_ take them over together, since every stored text points into
    // those blocks.
    fields_ = MakeFields(this, plan, store);
    cells_ = std::move(store.chunks);
    texts_ = store.texts.Take();
    cellAt_.assign(fields_.size(), Value());
    chunkShift_ = store.chunkShift;
    rowCount_ = store.rows;
    // Bookmarks taken before this open no longer match the generation.
    ++generation_;
    // active_ must already be true here, because First requires an active dataset.
    active_ = true;
    First();
    if (OnStateChange) OnStateChange();
}

void TADOQuery::Close() {
    if (!active_) return;
    // active_ is cleared first so that SetCurrent below leaves no current row.
    active_ = false;
    fields_.clear();
    cells_.clear();
    texts_.clear();
    cellAt_.clear();
    rowCount_ = 0;
    SetCurrent(0);
    bof_ = eof_ = true;
    if (OnStateChange) OnStateChange();
}

TField* TADOQuery::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        throw EDatabaseError("Field index out of range: " + rtl::IntToStr(index));
    return fields_[static_cast<std::size_t>(index)].get();
}

std::vector<std::string> TADOQuery::GetFieldNames() const {
    std::vector<std::string> names;
    for (const auto& f : fields_) names.push_back(f->FieldName());
    return names;
}

TField* TADOQuery::FindField(std::string_view name) const {
    for (const auto& f : fields_)
        if (rtl::SameText(f->FieldName(), name)) return f.get();
    return nullptr;
}

TField& TADOQuery::FieldByName(std::string_view name) const {
    TField* f = FindField(name);
    if (!f) throw EDatabaseError(rtl::TrMessage("db", "Field '%1' not found", {name}));
    return *f;
}

void TADOQuery::RequireActive() const {
    if (!active_) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TADOQuery::First() {
    RequireActive();
    SetCurrent(0);
    bof_ = true;
    // On an empty result, First leaves both bof_ and eof_ set.
    eof_ = rowCount_ == 0;
}

void TADOQuery::Last() {
    RequireActive();
    SetCurrent(rowCount_ == 0 ? 0 : rowCount_ - 1);
    eof_ = true;
    // Last sets eof_ on the last row itself, so a following Next does nothing. bof_ is set only
    // when there are no rows.
    bof_ = rowCount_ == 0;
}

void TADOQuery::Next() {
    RequireActive();
    if (eof_) return;
    bof_ = false;
    // At the last row, Next stays on that row and only sets eof_; Prior mirrors this at row 0 with
    // bof_.
    if (current_ + 1 < rowCount_)
        SetCurrent(current_ + 1);
    else
        eof_ = true;
}

void TADOQuery::Prior() {
    RequireActive();
    if (bof_) return;
    eof_ = false;
    if (current_ > 0)
        SetCurrent(current_ - 1);
    else
        bof_ = true;
}

const TADOQuery::StoredCell* TADOQuery::CurrentCell(int column) const {
    if (currentRow_ == nullptr || column < 0 || column >= FieldCount()) return nullptr;
    return currentRow_ + column;
}

void TADOQuery::Load(const StoredCell& cell, Value& into) {
    switch (cell.kind) {
    case Value::Kind::Null:
        into = Value();
        break;
    case Value::Kind::Boolean:
        into = Value::FromBoolean(cell.u.i != 0);
        break;
    case Value::Kind::Integer:
        into = Value::FromInteger(cell.u.i);
        break;
    case Value::Kind::Float:
        into = Value::FromFloat(cell.u.d);
        break;
    case Value::Kind::DateTime:
        into = Value::FromDateTime(cell.u.d);
        break;
    case Value::Kind::String:
    case Value::Kind::Bytes:
        into.AssignText(cell.kind, std::string_view(cell.u.text ? cell.u.text : "", cell.length));
        break;
    }
}

const Value& TADOQuery::CellAt(int row, int column) const {
    static const Value null;
    if (!active_ || row < 0 || static_cast<std::size_t>(row) >= rowCount_ || column < 0 ||
        column >= FieldCount())
        return null;
    // Each column has one reused Value in cellAt_, so the returned reference shows this cell only
    // until the next CellAt on the same column. Out-of-range calls get a shared null.
    Value& value = cellAt_[static_cast<std::size_t>(column)];
    Load(RowAt(static_cast<std::size_t>(row))[column], value);
    return value;
}

const TADOQuery::StoredCell* TADOQuery::RowAt(std::size_t row) const {
    // The low chunkShift_ bits pick the row within a chunk, and the remaining bits pick the chunk.
    // For example, with shift 8 and 3 fields, row 300 is row 44 of chunk 1, at cells 132 to 134.
    const std::size_t inChunk = row & ((std::size_t(1) << chunkShift_) - 1);
    return cells_[row >> chunkShift_].data() + inChunk * fields_.size();
}

void TADOQuery::SetCurrent(std::size_t row) {
    current_ = row;
    // There is no row pointer when the query is inactive or the row is past the end, as with an
    // empty result. CurrentCell then yields nullptr, and fields read as null.
    currentRow_ = active_ && row < rowCount_ ? RowAt(row) : nullptr;
    ++position_;
}

TBookmark TADOQuery::GetBookmark() const {
    TBookmark b;
    // With no row to mark, the bookmark comes back empty.
    if (!active_ || rowCount_ == 0) return b;
    b.owner_ = this;
    b.generation_ = generation_;
    b.row_ = static_cast<std::int64_t>(current_);
    return b;
}

bool TADOQuery::BookmarkValid(const TBookmark& b) const {
    // A bookmark is valid only for this query and this open, and only for a row still in range.
    return active_ && !b.Empty() && b.owner_ == this && b.generation_ == generation_ &&
           static_cast<std::size_t>(b.row_) < rowCount_;
}

void TADOQuery::GotoBookmark(const TBookmark& b) {
    RequireActive();
    if (!BookmarkValid(b)) throw EDatabaseError("Record not found (invalid bookmark)");
    SetCurrent(static_cast<std::size_t>(b.row_));
    bof_ = eof_ = false;
}

int TADOQuery::CompareBookmarks(const TBookmark& a, const TBookmark& b) const {
    if (a.row_ == b.row_) return 0;
    return a.row_ < b.row_ ? -1 : 1;
}

} // namespace db
