#include "platform/print/pdf_font_names.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace print {

namespace {

// Kangxi radicals U+2F00.. in order, then the supplement's ones: the
// ideograph whose glyph the simplified-Chinese faces draw each with (for
// U+2F3E that is 户, not the compatibility mapping's 戶).
constexpr char16_t kKangxiIdeographs[] = {
    0x4E00, 0x4E28, 0x4E36, 0x4E3F, 0x4E59, 0x4E85, 0x4E8C, 0x4EA0, 0x4EBA, 0x513F, 0x5165, 0x516B,
    0x5182, 0x5196, 0x51AB, 0x51E0, 0x51F5, 0x5200, 0x529B, 0x52F9, 0x5315, 0x531A, 0x5338, 0x5341,
    0x535C, 0x5369, 0x5382, 0x53B6, 0x53C8, 0x53E3, 0x56D7, 0x571F, 0x58EB, 0x5902, 0x590A, 0x5915,
    0x5927, 0x5973, 0x5B50, 0x5B80, 0x5BF8, 0x5C0F, 0x5C22, 0x5C38, 0x5C6E, 0x5C71, 0x5DDB, 0x5DE5,
    0x5DF1, 0x5DFE, 0x5E72, 0x5E7A, 0x5E7F, 0x5EF4, 0x5EFE, 0x5F0B, 0x5F13, 0x5F50, 0x5F61, 0x5F73,
    0x5FC3, 0x6208, 0x6237, 0x624B, 0x652F, 0x6534, 0x6587, 0x6597, 0x65A4, 0x65B9, 0x65E0, 0x65E5,
    0x66F0, 0x6708, 0x6728, 0x6B20, 0x6B62, 0x6B79, 0x6BB3, 0x6BCB, 0x6BD4, 0x6BDB, 0x6C0F, 0x6C14,
    0x6C34, 0x706B, 0x722A, 0x7236, 0x723B, 0x723F, 0x7247, 0x7259, 0x725B, 0x72AC, 0x7384, 0x7389,
    0x74DC, 0x74E6, 0x7518, 0x751F, 0x7528, 0x7530, 0x758B, 0x7592, 0x7676, 0x767D, 0x76AE, 0x76BF,
    0x76EE, 0x77DB, 0x77E2, 0x77F3, 0x793A, 0x79B8, 0x79BE, 0x7A74, 0x7ACB, 0x7AF9, 0x7C73, 0x7CF8,
    0x7F36, 0x7F51, 0x7F8A, 0x7FBD, 0x8001, 0x800C, 0x8012, 0x8033, 0x807F, 0x8089, 0x81E3, 0x81EA,
    0x81F3, 0x81FC, 0x820C, 0x821B, 0x821F, 0x826E, 0x8272, 0x8278, 0x864D, 0x866B, 0x8840, 0x884C,
    0x8863, 0x897E, 0x898B, 0x89D2, 0x8A00, 0x8C37, 0x8C46, 0x8C55, 0x8C78, 0x8C9D, 0x8D64, 0x8D70,
    0x8DB3, 0x8EAB, 0x8ECA, 0x8F9B, 0x8FB0, 0x8FB5, 0x9091, 0x9149, 0x91C6, 0x91CC, 0x91D1, 0x9577,
    0x9580, 0x961C, 0x96B6, 0x96B9, 0x96E8, 0x9751, 0x975E, 0x9762, 0x9769, 0x97CB, 0x97ED, 0x97F3,
    0x9801, 0x98A8, 0x98DB, 0x98DF, 0x9996, 0x9999, 0x99AC, 0x9AA8, 0x9AD8, 0x9ADF, 0x9B25, 0x9B2F,
    0x9B32, 0x9B3C, 0x9B5A, 0x9CE5, 0x9E75, 0x9E7F, 0x9EA5, 0x9EBB, 0x9EC3, 0x9ECD, 0x9ED1, 0x9EF9,
    0x9EFD, 0x9F0E, 0x9F13, 0x9F20, 0x9F3B, 0x9F4A, 0x9F52, 0x9F8D, 0x9F9C, 0x9FA0};
constexpr std::pair<char16_t, char16_t> kSupplementIdeographs[] = {
    {0x2E82, 0x4E5B}, {0x2E83, 0x4E5A}, {0x2E85, 0x4EBB}, {0x2E89, 0x5202}, {0x2E8F, 0x5C23},
    {0x2E90, 0x5C22}, {0x2E92, 0x5DF3}, {0x2E93, 0x5E7A}, {0x2E94, 0x5F51}, {0x2E95, 0x5F50},
    {0x2E96, 0x5FC4}, {0x2E98, 0x624C}, {0x2E99, 0x6535}, {0x2E9B, 0x65E1}, {0x2E9E, 0x6B7A},
    {0x2E9F, 0x6BCD}, {0x2EA0, 0x6C11}, {0x2EA1, 0x6C35}, {0x2EA3, 0x706C}, {0x2EA4, 0x722B},
    {0x2EA6, 0x4E2C}, {0x2EA8, 0x72AD}, {0x2EAD, 0x793B}, {0x2EAF, 0x7CF9}, {0x2EB0, 0x7E9F},
    {0x2EB1, 0x7F53}, {0x2EB9, 0x8002}, {0x2EBA, 0x8080}, {0x2EBE, 0x8279}, {0x2EC2, 0x8864},
    {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2}, {0x2EC8, 0x8BA0}, {0x2EC9, 0x8D1D}, {0x2ECB, 0x8F66},
    {0x2ECC, 0x8FB6}, {0x2ED0, 0x9485}, {0x2ED1, 0x9577}, {0x2ED2, 0x9578}, {0x2ED3, 0x957F},
    {0x2ED4, 0x95E8}, {0x2ED6, 0x961D}, {0x2ED8, 0x9752}, {0x2ED9, 0x97E6}, {0x2EDA, 0x9875},
    {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EDF, 0x98E0}, {0x2EE0, 0x9963},
    {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8}, {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F},
    {0x2EE7, 0x5364}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4}, {0x2EEA, 0x9EFE}, {0x2EEB, 0x6589},
    {0x2EEC, 0x9F50}, {0x2EEE, 0x9F7F}, {0x2EEF, 0x7ADC}, {0x2EF0, 0x9F99}, {0x2EF1, 0x9F9C},
    {0x2EF2, 0x4E80}, {0x2EF3, 0x9F9F}};

} // namespace

char16_t UnifiedIdeographOfRadical(char16_t codePoint) {
    if (codePoint >= 0x2F00 && codePoint < 0x2F00 + std::size(kKangxiIdeographs))
        return kKangxiIdeographs[codePoint - 0x2F00];
    for (const auto& [radical, ideograph] : kSupplementIdeographs)
        if (radical == codePoint) return ideograph;
    return 0;
}

std::string UnifyRadicals(std::string_view cmap) {
    std::string out(cmap);
    enum { kNone, kChar, kRange } block = kNone;
    std::size_t lineAt = 0;
    while (lineAt < out.size()) {
        std::size_t lineEnd = out.find('\n', lineAt);
        if (lineEnd == std::string::npos) lineEnd = out.size();
        const std::string_view line(out.data() + lineAt, lineEnd - lineAt);
        if (line.find("beginbfchar") != std::string_view::npos) {
            block = kChar;
        } else if (line.find("beginbfrange") != std::string_view::npos) {
            block = kRange;
        } else if (line.find("endbf") != std::string_view::npos) {
            block = kNone;
        } else if (block != kNone) {
            // The hex tokens of the line: <...>.
            std::vector<std::pair<std::size_t, std::size_t>> tokens; // (at, length) in out
            for (std::size_t at = line.find('<'); at != std::string_view::npos;
                 at = line.find('<', at + 1)) {
                const std::size_t end = line.find('>', at);
                if (end == std::string_view::npos) break;
                tokens.emplace_back(lineAt + at + 1, end - at - 1);
                at = end;
            }
            const bool array = line.find('[') != std::string_view::npos;
            std::size_t first = block == kChar ? 1 : 2;
            if (block == kRange && !array) {
                // "<lo> <hi> <dst>": only a one-code range may be renamed.
                if (tokens.size() != 3 ||
                    out.compare(tokens[0].first, 4, out, tokens[1].first, 4) != 0)
                    first = tokens.size();
            }
            for (std::size_t t = first; t < tokens.size(); ++t) {
                if (tokens[t].second != 4) continue;
                char16_t code = 0;
                bool hex = true;
                for (std::size_t k = 0; k < 4 && hex; ++k) {
                    const char c = out[tokens[t].first + k];
                    const int digit = c >= '0' && c <= '9'   ? c - '0'
                                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                             : -1;
                    hex = digit >= 0;
                    code = static_cast<char16_t>(code * 16 + (hex ? digit : 0));
                }
                const char16_t ideograph = hex ? UnifiedIdeographOfRadical(code) : 0;
                if (!ideograph) continue;
                static constexpr char kDigits[] = "0123456789ABCDEF";
                for (int k = 0; k < 4; ++k)
                    out[tokens[t].first + static_cast<std::size_t>(k)] =
                        kDigits[(ideograph >> (12 - 4 * k)) & 0xF];
            }
        }
        lineAt = lineEnd + 1;
    }
    return out;
}

namespace {

constexpr std::string_view kDelimiters(" \t\r\n/[]<>(){}%\0", 15);

// The mapped file is read a window at a time and each window is given back
// once passed: a PDF of a million labels is hundreds of megabytes, and
// keeping all that was read mapped in would make this pass the largest part
// of a run's memory.
constexpr std::size_t kWindow = std::size_t(8) << 20;

void Release(std::string_view pdf, std::size_t begin, std::size_t end) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto base = reinterpret_cast<std::uintptr_t>(pdf.data());
    const std::uintptr_t from = (base + begin + page - 1) / page * page;
    const std::uintptr_t to = (base + std::min(end, pdf.size())) / page * page;
    // The pages stay in the file: read again, they come back as they were.
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// Calls `found(at)` for each place of `pattern` in pdf[from, to), in order;
// it answers where to look on from (`to` or beyond stops the search).
template <class Found>
void ForEachPlace(std::string_view pdf, std::string_view pattern, std::size_t from, std::size_t to,
                  Found found) {
    to = std::min(to, pdf.size());
    std::size_t next = from;
    for (std::size_t window = from; window < to && next < to; window += kWindow) {
        const std::size_t end = std::min(to, window + kWindow);
        // A place may start in this window and end in the next one.
        const std::string_view part = pdf.substr(0, std::min(to, end + pattern.size() - 1));
        std::size_t at = part.find(pattern, std::max(next, window));
        while (at != std::string_view::npos && at < end) {
            next = found(at);
            if (next >= to) break;
            at = part.find(pattern, next);
        }
        Release(pdf, window, end);
    }
}

// What the pass changes in one file: tags put in front of BaseFont names,
// and ToUnicode maps rewritten in place (same length).
struct FontNameEdits {
    std::map<std::string_view, std::string_view> tagged;      // name -> tagged name
    std::vector<std::pair<std::size_t, std::size_t>> inserts; // (position, tag length)
    std::vector<std::pair<std::size_t, std::string>> unified; // (position, text)
    std::size_t xref = 0;                                     // the cross-reference table
    std::size_t startxref = 0;                                // the trailer's pointer to it

    // An offset of the old file in the new one.
    std::size_t Moved(std::size_t offset) const {
        std::size_t by = 0;
        for (const auto& [position, length] : inserts)
            if (position < offset) by += length;
        return offset + by;
    }
};

std::size_t NameEnd(std::string_view pdf, std::size_t at) {
    const std::size_t end = pdf.find_first_of(kDelimiters, at);
    return end == std::string_view::npos ? pdf.size() : end;
}

// name -> tagged name, from the font descriptors; a name with two tags is left.
std::map<std::string_view, std::string_view> SubsetTags(std::string_view pdf) {
    std::map<std::string_view, std::string_view> tagged;
    std::set<std::string_view> ambiguous;
    static constexpr std::string_view kFontName = "/FontName /";
    ForEachPlace(pdf, kFontName, 0, pdf.size(), [&](std::size_t at) {
        const std::size_t tagAt = at + kFontName.size();
        if (tagAt + 8 > pdf.size() || pdf[tagAt + 6] != '+') return at + 1;
        bool tag = true;
        for (std::size_t k = tagAt; k < tagAt + 6; ++k) tag = tag && pdf[k] >= 'A' && pdf[k] <= 'Z';
        const std::size_t end = NameEnd(pdf, tagAt + 7);
        if (!tag || end == tagAt + 7) return at + 1;
        const std::string_view full = pdf.substr(tagAt, end - tagAt);
        const std::string_view name = full.substr(7);
        auto [it, inserted] = tagged.emplace(name, full);
        if (!inserted && it->second != full) ambiguous.insert(name);
        return at + 1;
    });
    for (const std::string_view name : ambiguous) tagged.erase(name);
    return tagged;
}

// Where the cross-reference table is: "xref", one section, 20-byte entries,
// named by the last startxref; none for a file we cannot follow.
std::optional<std::pair<std::size_t, std::size_t>> FindXref(std::string_view pdf) {
    const std::size_t startxref = pdf.rfind("startxref");
    if (startxref == std::string_view::npos) return std::nullopt;
    std::size_t numberAt = pdf.find_first_not_of(" \t\r\n", startxref + 9);
    if (numberAt == std::string_view::npos) return std::nullopt;
    std::size_t xref = 0;
    std::size_t digits = 0;
    for (; numberAt < pdf.size() && pdf[numberAt] >= '0' && pdf[numberAt] <= '9'; ++numberAt) {
        xref = xref * 10 + static_cast<std::size_t>(pdf[numberAt] - '0');
        if (++digits > 15) return std::nullopt;
    }
    if (digits == 0 || xref == 0 || xref >= startxref || pdf.substr(xref, 4) != "xref")
        return std::nullopt;
    return std::make_pair(xref, startxref);
}

// Everything the pass would change, all before the table; none when there
// is nothing to change or the file cannot be followed.
std::optional<FontNameEdits> FindEdits(std::string_view pdf) {
    FontNameEdits edits;
    edits.tagged = SubsetTags(pdf);
    const auto xref = FindXref(pdf);
    if (!xref) return std::nullopt;
    std::tie(edits.xref, edits.startxref) = *xref;

    static constexpr std::string_view kBaseFont = "/BaseFont /";
    ForEachPlace(pdf, kBaseFont, 0, edits.xref, [&](std::size_t at) {
        const std::size_t nameAt = at + kBaseFont.size();
        const auto found = edits.tagged.find(pdf.substr(nameAt, NameEnd(pdf, nameAt) - nameAt));
        if (found != edits.tagged.end()) edits.inserts.emplace_back(nameAt, 7); // "QABCDE+"
        return at + 1;
    });
    static constexpr std::string_view kBeginCmap = "begincmap";
    ForEachPlace(pdf, kBeginCmap, 0, edits.xref, [&](std::size_t at) {
        const std::size_t end = pdf.find("endcmap", at);
        if (end == std::string_view::npos || end > edits.xref) return std::string_view::npos;
        const std::string_view cmap = pdf.substr(at, end - at);
        std::string text = UnifyRadicals(cmap);
        if (text != cmap) edits.unified.emplace_back(at, std::move(text));
        return end + 1;
    });
    if (edits.inserts.empty() && edits.unified.empty()) return std::nullopt;
    return edits;
}

// Writes the edited file piece by piece; false when a piece of the old
// table cannot be followed (nothing is committed then).
class EditedWriter {
public:
    EditedWriter(std::string_view pdf, const FontNameEdits& edits, QSaveFile& save)
        : pdf_(pdf), edits_(edits), save_(save) {}

    bool Write() {
        std::size_t from = 0;
        for (const auto& [position, length] : edits_.inserts) {
            Copy(from, position);
            const auto found =
                edits_.tagged.find(pdf_.substr(position, NameEnd(pdf_, position) - position));
            Put(found->second.substr(0, length));
            from = position;
        }
        Copy(from, edits_.xref);
        if (!WriteTable()) return false;
        const QByteArray tail =
            "startxref\n" + QByteArray::number(static_cast<qulonglong>(edits_.Moved(edits_.xref))) +
            "\n%%EOF\n";
        Put(std::string_view(tail.constData(), static_cast<std::size_t>(tail.size())));
        return written_;
    }

private:
    void Put(std::string_view bytes) {
        written_ = written_ && save_.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
                                   static_cast<qint64>(bytes.size());
    }

    // The file's own bytes from `begin` to `end`, a window at a time.
    void PutFile(std::size_t begin, std::size_t end) {
        for (std::size_t window = begin; window < end; window += kWindow) {
            const std::size_t stop = std::min(end, window + kWindow);
            Put(pdf_.substr(window, stop - window));
            Release(pdf_, window, stop);
        }
    }

    // The file's bytes from `begin` to `end`, with the unified maps.
    void Copy(std::size_t begin, std::size_t end) {
        const auto& unified = edits_.unified;
        while (begin < end) {
            while (nextMap_ < unified.size() &&
                   unified[nextMap_].first + unified[nextMap_].second.size() <= begin)
                ++nextMap_;
            if (nextMap_ == unified.size() || unified[nextMap_].first >= end) {
                PutFile(begin, end);
                return;
            }
            const auto& [mapAt, text] = unified[nextMap_];
            if (begin < mapAt) {
                PutFile(begin, mapAt);
                begin = mapAt;
            }
            const std::size_t stop = std::min(end, mapAt + text.size());
            Put(std::string_view(text).substr(begin - mapAt, stop - begin));
            begin = stop;
        }
    }

    // The table again, its offsets moved.
    bool WriteTable() {
        const std::string_view table = pdf_.substr(edits_.xref, edits_.startxref - edits_.xref);
        std::size_t lineAt = 0;
        while (lineAt < table.size()) {
            std::size_t lineEnd = table.find('\n', lineAt);
            if (lineEnd == std::string_view::npos) lineEnd = table.size();
            const std::string_view line = table.substr(lineAt, lineEnd - lineAt);
            const std::size_t first = line.find_first_not_of(" \t\r");
            const std::size_t last = line.find_last_not_of(" \t\r");
            const std::string_view t = first == std::string_view::npos
                                           ? std::string_view()
                                           : line.substr(first, last - first + 1);
            if (t.size() == 18 && t.substr(16) == " n") {
                std::size_t offset = 0;
                for (const char c : t.substr(0, 10)) {
                    if (c < '0' || c > '9') return false;
                    offset = offset * 10 + static_cast<std::size_t>(c - '0');
                }
                const QByteArray number =
                    QByteArray::number(static_cast<qulonglong>(edits_.Moved(offset)));
                if (number.size() > 10) return false;
                Put(std::string(static_cast<std::size_t>(10 - number.size()), '0'));
                Put(std::string_view(number.constData(), static_cast<std::size_t>(number.size())));
                Put(t.substr(10));
                Put(" ");
            } else {
                Put(line);
            }
            if (lineEnd < table.size()) Put("\n");
            lineAt = lineEnd + 1;
        }
        return true;
    }

    std::string_view pdf_;
    const FontNameEdits& edits_;
    QSaveFile& save_;
    bool written_ = true;
    std::size_t nextMap_ = 0;
};

} // namespace

bool TagSubsetFonts(const QString& fileName) {
    // The file is mapped, not read: a PDF of many thousand labels is tens of
    // megabytes, and a copy of it (let alone a wide-text one) would be most
    // of a batch run's memory. The output is written piece by piece.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0) return false;
    const uchar* mapped = file.map(0, file.size());
    if (!mapped) return false;
    const std::string_view pdf(reinterpret_cast<const char*>(mapped),
                               static_cast<std::size_t>(file.size()));
    const std::optional<FontNameEdits> edits = FindEdits(pdf);
    if (!edits) return false;
    QSaveFile save(fileName);
    if (!save.open(QIODevice::WriteOnly)) return false;
    // A file it cannot follow stays as it was: it prints the same either way.
    return EditedWriter(pdf, *edits, save).Write() && save.commit();
}

} // namespace print
