/*
 * Keeps each line as an Item holding the text and an object pointer in one vector. In sorted mode
 * AddObject finds a line's place by binary search, so Put, Insert, Exchange and Move refuse to
 * run, since they would set positions by hand. The name/value helpers split at the first '='.
 * Text/SetText and CommaText/SetCommaText turn the list into a string and back. Stream and file
 * loading and saving go through Text.
 */
#include "platform/rtl/string_list.h"

#include "platform/rtl/collation.h"
#include "platform/rtl/stream.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/translations.h"

#include <algorithm>

namespace rtl {
namespace {

// Sorted lists are ordered by this; Find searches with it, so lines that
// differ only in ASCII case sit next to each other.
int CompareForFind(std::string_view a, std::string_view b) {
    // Collation order decides first, and CompareText only breaks its ties.
    const int c = AnsiCompareText(a, b);
    return c != 0 ? c : CompareText(a, b);
}

// Control bytes and space count as blanks. CP936 lead and trail bytes are all 0x40 or above, so
// they never do.
bool IsCommaTextBlank(unsigned char c) {
    return c <= ' ';
}

} // namespace

TStringList::TStringList(std::initializer_list<std::string_view> lines) {
    for (std::string_view s : lines) Add(s);
}

// Only breaks ties left by CompareForFind, so a list sorted by this is also in CompareForFind
// order, and Find's binary search stays valid on it.
int TStringList::CompareLines(std::string_view a, std::string_view b) {
    const int c = CompareForFind(a, b);
    return c != 0 ? c : CompareStr(a, b);
}

void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EStringListError(
            TrMessage("rtl", "List index out of bounds (%1)", {std::to_string(index)}));
}

void TStringList::CheckUnsorted(const char* operation) const {
    if (sorted_)
        throw EStringListError(std::string("Operation not allowed on sorted list: ") + operation);
}

const std::string& TStringList::Get(int index) const {
    CheckIndex(index);
    return items_[index].text;
}

void TStringList::Put(int index, std::string_view s) {
    CheckUnsorted("Put");
    CheckIndex(index);
    items_[index].text.assign(s);
}

void* TStringList::Objects(int index) const {
    CheckIndex(index);
    return items_[index].object;
}

void TStringList::PutObject(int index, void* object) {
    CheckIndex(index);
    items_[index].object = object;
}

// With dupAccept a line that SameText matches is still inserted. CompareLines places it among its
// equals.
int TStringList::AddObject(std::string_view s, void* object) {
    if (!sorted_) {
        items_.push_back({std::string(s), object});
        return Count() - 1;
    }
    int index;
    if (Find(s, index)) {
        if (duplicates_ == TDuplicates::dupIgnore) return index;
        if (duplicates_ == TDuplicates::dupError)
            throw EStringListError(TrMessage("rtl", "String list does not allow duplicates"));
    }
    // The exact place in the total order, among equal lines too.
    auto at = std::lower_bound(items_.begin(), items_.end(), s, [](const Item& item, auto v) {
        return CompareLines(item.text, v) < 0;
    });
    index = static_cast<int>(at - items_.begin());
    items_.insert(at, {std::string(s), object});
    return index;
}

void TStringList::AddStrings(const TStringList& other) {
    // Appending a list to itself would insert into items_ while iterating over it, so a copy is
    // iterated instead.
    if (&other == this) {
        const TStringList copy = other;
        AddStrings(copy);
        return;
    }
    for (const Item& item : other.items_) AddObject(item.text, item.object);
}

// Unlike CheckIndex, index may equal Count, which appends.
void TStringList::InsertObject(int index, std::string_view s, void* object) {
    CheckUnsorted("Insert");
    if (index < 0 || index > Count())
        throw EStringListError(
            TrMessage("rtl", "List index out of bounds (%1)", {std::to_string(index)}));
    items_.insert(items_.begin() + index, {std::string(s), object});
}

// Allowed on sorted lists: removing a line keeps the rest in order.
void TStringList::Delete(int index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

void TStringList::Exchange(int index1, int index2) {
    CheckUnsorted("Exchange");
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(items_[index1], items_[index2]);
}

// Both indexes must name existing lines. Inserting after the erase leaves the item at newIndex,
// e.g. [a,b,c] with Move(0,2) becomes [b,c] and then [b,c,a].
void TStringList::Move(int curIndex, int newIndex) {
    CheckUnsorted("Move");
    CheckIndex(curIndex);
    CheckIndex(newIndex);
    if (curIndex == newIndex) return;
    Item item = std::move(items_[curIndex]);
    items_.erase(items_.begin() + curIndex);
    items_.insert(items_.begin() + newIndex, std::move(item));
}

int TStringList::IndexOf(std::string_view s) const {
    if (sorted_) {
        int index;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (SameText(items_[i].text, s)) return i;
    return -1;
}

int TStringList::IndexOfObject(const void* object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].object == object) return i;
    return -1;
}

// Meaningful only when items_ is in CompareForFind order. lower_bound returns the first line not
// below s, and only that line is tested with SameText.
bool TStringList::Find(std::string_view s, int& index) const {
    auto at = std::lower_bound(items_.begin(), items_.end(), s, [](const Item& item, auto v) {
        return CompareForFind(item.text, v) < 0;
    });
    index = static_cast<int>(at - items_.begin());
    return at != items_.end() && SameText(at->text, s);
}

std::string TStringList::Names(int index) const {
    const std::string& s = Get(index);
    // '=' is below 0x40, so it is never the trail byte of a Chinese character.
    const size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

// Everything after the first '=', so "a=b=c" gives "b=c". A line without '=' gives an empty value.
std::string TStringList::ValueFromIndex(int index) const {
    const std::string& s = Get(index);
    const size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(p + 1);
}

// Lines without '=' never match, even when name is empty.
int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[i].text;
        const size_t p = s.find('=');
        if (p != std::string::npos && SameText(std::string_view(s).substr(0, p), name)) return i;
    }
    return -1;
}

std::string TStringList::Values(std::string_view name) const {
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

// An empty value for a missing name changes nothing. In a sorted list the line is removed and
// added again, so it moves to its new place and keeps its object.
void TStringList::SetValue(std::string_view name, std::string_view value) {
    const int i = IndexOfName(name);
    std::string line(name);
    line += '=';
    line += value;
    if (value.empty()) {
        if (i >= 0) Delete(i);
    } else if (i < 0) {
        Add(line);
    } else if (sorted_) {
        void* object = items_[i].object;
        Delete(i);
        AddObject(line, object);
    } else {
        items_[i].text = std::move(line);
    }
}

// Two extra bytes per line for CR LF, e.g. ["a",""] gives "a\r\n\r\n", 5 bytes.
std::string TStringList::Text() const {
    size_t n = 0;
    for (const Item& item : items_) n += item.text.size() + 2;
    std::string r;
    r.reserve(n);
    for (const Item& item : items_) {
        r += item.text;
        r += "\r\n";
    }
    return r;
}

// A CR LF pair is one break, and a lone CR or LF is one too. "a\r\n\nb" gives ["a","","b"]. A
// final break adds no empty line, and empty text leaves the list empty.
void TStringList::SetText(std::string_view text) {
    Clear();
    // CR and LF are below 0x40: never part of a double-byte character.
    size_t i = 0;
    while (i < text.size()) {
        size_t start = i;
        while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
        Add(text.substr(start, i - start));
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
    }
}

std::string TStringList::CommaText() const {
    // Without this, one empty line would give "", the same as an empty list. Empty lines elsewhere
    // show up as empty items between commas.
    if (Count() == 1 && items_[0].text.empty()) return "\"\"";
    std::string r;
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[i].text;
        const bool quote = std::any_of(s.begin(), s.end(), [](char c) {
            return IsCommaTextBlank(static_cast<unsigned char>(c)) || c == '"' || c == ',';
        });
        if (i > 0) r += ',';
        if (!quote) {
            r += s;
            continue;
        }
        r += '"';
        // A quote inside a quoted item is doubled.
        for (char c : s) {
            if (c == '"') r += '"';
            r += c;
        }
        r += '"';
    }
    return r;
}

// Blanks outside quotes also separate items, so "a b" reads as ["a","b"]. A quoted item runs to
// its closing quote, a doubled quote gives one quote, and an unclosed quote takes the rest of the
// text. For example "\"x\"\"y\", z" reads as [x"y, z].
void TStringList::SetCommaText(std::string_view text) {
    Clear();
    size_t i = 0;
    const size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && IsCommaTextBlank(static_cast<unsigned char>(text[i]))) ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string item;
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const size_t start = i;
            while (i < n && !IsCommaTextBlank(static_cast<unsigned char>(text[i])) &&
                   text[i] != ',')
                ++i;
            item.assign(text.substr(start, i - start));
        }
        Add(item);
        skipBlanks();
        if (i < n && text[i] == ',') {
            ++i;
            if (i == n) Add(""); // a trailing comma ends an empty item
            skipBlanks();
        }
    }
}

// Sorts before setting the flag. Turning sorting off keeps the current order.
void TStringList::SetSorted(bool sorted) {
    if (sorted == sorted_) return;
    if (sorted) Sort();
    sorted_ = sorted;
}

// stable_sort keeps lines that CompareLines calls equal in their present order.
void TStringList::Sort() {
    std::stable_sort(items_.begin(), items_.end(),
                     [](const Item& a, const Item& b) { return CompareLines(a.text, b.text) < 0; });
}

// A sorted list is left as it is, without an error.
void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
    if (sorted_ || Count() < 2) return;
    // Sort positions, then rearrange, so compare always sees this list as it was.
    std::vector<int> order(items_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (int i : order) sorted.push_back(std::move(items_[i]));
    items_ = std::move(sorted);
}

// Without the self check, Clear would empty the source before copying. A sorted target puts each
// line through AddObject, so its duplicates rule can drop lines.
void TStringList::Assign(const TStringList& other) {
    if (&other == this) return;
    Clear();
    AddStrings(other);
}

// Objects are not compared.
bool TStringList::Equals(const TStringList& other) const {
    if (Count() != other.Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (items_[i].text != other.items_[i].text) return false;
    return true;
}

void TStringList::LoadFromStream(TStream& stream) {
    // Reads everything from the current position. ReadBytes checks the length first.
    SetText(stream.ReadBytes(stream.Remaining()));
}

void TStringList::SaveToStream(TStream& stream) const {
    stream.WriteBytes(Text());
}

void TStringList::LoadFromFile(const std::string& fileName) {
    TFileStream f(fileName, fmOpenRead);
    LoadFromStream(f);
}

void TStringList::SaveToFile(const std::string& fileName) const {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
    // Flushing here raises EWriteError on a failed write. The destructor's flush would only drop
    // the error quietly.
    f.Flush();
}

} // namespace rtl
