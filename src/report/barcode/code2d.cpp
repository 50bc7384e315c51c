/*
 * Turns CP936 text and the chosen options into a symbol through libzint, then reads libzint's
 * module grid back as rectangles covering the dark modules. frEncodeCode2D checks the options
 * against Code2DTypeTable and converts the text for the Unicode symbologies. It then calls Encode,
 * either once or once per rectangular size when rectangular Data Matrix is left on auto. Finally
 * it merges each row's runs of dark modules with identical runs on the row directly above. The
 * size and level naming functions read the same table, so the editor's lists and the encoder's
 * checks share one set of ranges.
 */
#include "report/barcode/code2d.h"

#include "platform/text/cp936.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"

#include <zint.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>
#include <utility>

// Indexed by TfrCode2DType, so the rows must follow the enum's order. ErrorLevels, MinSize and
// MaxSize bound what frEncodeCode2D accepts and what the editor lists, and QuietZone is the
// default the editor sets when a symbology is chosen.
const TfrCode2DTypeInfo Code2DTypeTable[Code2DTypeCount] = {
    // name, linear, GS1, Unicode, levels, sizes, quiet zone
    {"QR Code", false, false, true, 4, 1, 40, 4},
    {"Data Matrix", false, false, false, 0, 1, 24, 1},
    {"Data Matrix (rectangular)", false, false, false, 0, 25, 30, 1},
    {"PDF417", false, false, false, 9, 1, 30, 2},
    {"Han Xin", false, false, true, 4, 1, 84, 3},
    {"Aztec", false, false, true, 4, 1, 36, 0},
    {"GS1-128", true, true, false, 0, 0, 0, 10},
    {"GS1 Data Matrix", false, true, false, 0, 1, 24, 1},
    {"GS1 QR Code", false, true, false, 4, 1, 40, 4},
};

namespace {

constexpr int kUtf8Eci = 26;

// Each GS1 matrix kind shares its plain kind's symbology, set apart by GS1 input mode in Encode.
// Both Data Matrix shapes share one symbology, set apart by option_3 or the size. Any other value,
// c2dGS1_128 included, gives GS1-128.
int ZintSymbology(uint8_t type) {
    switch (type) {
    case c2dQRCode:
    case c2dGS1QR:
        return BARCODE_QRCODE;
    case c2dDataMatrix:
    case c2dDataMatrixRect:
    case c2dGS1DataMatrix:
        return BARCODE_DATAMATRIX;
    case c2dPDF417:
        return BARCODE_PDF417;
    case c2dHanXin:
        return BARCODE_HANXIN;
    case c2dAztec:
        return BARCODE_AZTEC;
    default:
        return BARCODE_GS1_128;
    }
}

struct SymbolDeleter {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// The return code is kept so the rectangular Data Matrix search can tell "too long for this size"
// from other refusals.
struct Attempt {
    Symbol symbol; // null when refused
    int code = 0;  // libzint's answer
    std::string error;
};

// One encoding at one size (0: the smallest that holds the data).
Attempt Encode(const TfrCode2DOptions& o, const std::string& data, int size) {
    // A null from ZBarcode_Create is reported as std::bad_alloc, not as an ECode2DError.
    Symbol s(ZBarcode_Create());
    if (!s) throw std::bad_alloc();
    const TfrCode2DTypeInfo& info = Code2DTypeTable[o.Type];
    s->symbology = ZintSymbology(o.Type);
    // A warning (a GS1 check digit, an ECI added on its own) is a refusal:
    // the symbol would not be what the label asks for.
    s->warn_level = WARN_FAIL_ALL;
    if (info.GS1) {
        // Parentheses, as brackets mark the template's expressions.
        s->input_mode = GS1_MODE | GS1PARENS_MODE;
    } else if (info.Unicode) {
        s->input_mode = UNICODE_MODE;
        if (!IsAscii(data)) s->eci = kUtf8Eci;
    } else {
        s->input_mode = DATA_MODE;
    }
    // PDF417 numbers its levels from 0.
    if (o.ErrorLevel > 0) s->option_1 = o.Type == c2dPDF417 ? o.ErrorLevel - 1 : o.ErrorLevel;
    // Size 0 leaves option_2 unset so libzint picks the smallest size that holds the data; a fixed
    // size too small for the data is refused.
    if (size > 0) s->option_2 = size;
    // DM_SQUARE limits libzint's automatic choice to square sizes.
    if ((o.Type == c2dDataMatrix || o.Type == c2dGS1DataMatrix) && size == 0)
        s->option_3 = DM_SQUARE;
    Attempt a;
    a.code = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(data.data()),
                             static_cast<int>(data.size()));
    // The error text is copied out before `s` is deleted at scope end; because of warn_level,
    // warnings also arrive here as nonzero codes.
    if (a.code == 0)
        a.symbol = std::move(s);
    else
        a.error = s->errtxt;
    return a;
}

bool ModuleIsSet(const zint_symbol& s, int row, int column) {
    // Rows are packed eight modules per byte, lowest bit first: column 10 is bit 2 of byte 1.
    return (s.encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// The module heights of the symbol's rows: stacked symbols (PDF417) have
// rows several modules high, libzint leaving them to share its height.
std::vector<int> RowHeights(const zint_symbol& s) {
    // Rows with their own height keep it, rounded and at least 1; the open rows share the rest of
    // the symbol's height. For height 9 with row heights 3, 0 and 0: fixed is 3, two rows are
    // open, and each gets lround(6 / 2) = 3.
    std::vector<int> heights(static_cast<std::size_t>(s.rows), 0);
    float fixed = 0;
    int open = 0;
    for (int r = 0; r < s.rows; ++r) {
        if (s.row_height[r] > 0) {
            heights[static_cast<std::size_t>(r)] =
                std::max(1, static_cast<int>(std::lround(s.row_height[r])));
            fixed += s.row_height[r];
        } else {
            ++open;
        }
    }
    const int share = open > 0 ? std::max(1, static_cast<int>(std::lround(
                                                 (s.height - fixed) / static_cast<float>(open))))
                               : 1;
    for (int& h : heights)
        if (h == 0) h = share;
    return heights;
}

} // namespace

TfrCode2DSymbol frEncodeCode2D(const TfrCode2DOptions& o, const std::string& cp936) {
    // Options are checked before libzint sees them, so bad stored settings get this message rather
    // than libzint's. Size 0 always passes this check.
    if (o.Type >= Code2DTypeCount) throw ECode2DError(LoadResourceString(frsCode2DBadSettings));
    const TfrCode2DTypeInfo& info = Code2DTypeTable[o.Type];
    if (o.ErrorLevel < 0 || o.ErrorLevel > info.ErrorLevels ||
        (o.Size != 0 && (o.Size < info.MinSize || o.Size > info.MaxSize)))
        throw ECode2DError(LoadResourceString(frsCode2DBadSettings));
    if (cp936.empty()) throw ECode2DError(LoadResourceString(frsBarCodeEmpty));
    const std::string data = info.Unicode ? text::Cp936ToUtf8(cp936) : cp936;

    Attempt a;
    // Sizes are tried in ascending order until one succeeds or a refusal other than "too long"
    // comes back. If every size is too long, the error from the largest size is reported.
    if (o.Type == c2dDataMatrixRect && o.Size == 0) {
        // Only rectangular sizes: the smallest that holds the data.
        for (int size = info.MinSize; size <= info.MaxSize; ++size) {
            a = Encode(o, data, size);
            if (a.code != ZINT_ERROR_TOO_LONG) break;
        }
    } else {
        a = Encode(o, data, o.Size);
    }
    if (!a.symbol) throw ECode2DError(a.error);
    const zint_symbol& s = *a.symbol;

    TfrCode2DSymbol out;
    out.Columns = s.width;
    out.Linear = info.Linear;
    // For a linear symbol only row 0 is read, and it counts as one module high.
    const std::vector<int> heights = info.Linear ? std::vector<int>{1} : RowHeights(s);
    // Runs of the row above that end on the current row, by their columns.
    std::map<std::pair<int, int>, std::size_t> above;
    int y = 0;
    for (int r = 0; r < static_cast<int>(heights.size()); ++r) {
        const int h = heights[static_cast<std::size_t>(r)];
        std::map<std::pair<int, int>, std::size_t> here;
        for (int c = 0; c < s.width;) {
            if (!ModuleIsSet(s, r, c)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < s.width && ModuleIsSet(s, r, c)) ++c;
            const auto key = std::make_pair(start, c);
            // A run merges only with a run of exactly the same columns on the row directly above.
            // If rows 0 and 1 are both dark in [2,5), they give one rectangle {2, 0, 5, 2}; [2,6)
            // on row 1 starts a new rectangle instead.
            if (const auto it = above.find(key); it != above.end()) {
                out.Dark[it->second].Bottom += h;
                here[key] = it->second;
            } else {
                here[key] = out.Dark.size();
                out.Dark.push_back(gdi::TRect{start, y, c, y + h});
            }
        }
        // Runs not continued on this row drop out here, so a run that reappears after a gap starts
        // a new rectangle.
        above = std::move(here);
        y += h;
    }
    out.Rows = y;
    if (info.Linear) out.HumanText = text::Utf8ToCp936(reinterpret_cast<const char*>(s.text));
    return out;
}

namespace {

// Modules across the square Data Matrix sizes 1..24, and the rectangles
// 25..30 as width x height.
constexpr int kDataMatrixSides[24] = {10, 12, 14, 16, 18, 20, 22, 24, 26,  32,  36,  40,
                                      44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
constexpr int kDataMatrixRects[6][2] = {{18, 8}, {32, 8}, {26, 12}, {36, 12}, {36, 16}, {48, 16}};
// Aztec: sizes 1..4 are the compact symbols, 5..36 the full-range ones.
constexpr int kAztecSides[36] = {15,  19,  23,  27,  19,  23,  27,  31,  37,  41,  45,  49,
                                 53,  57,  61,  67,  71,  75,  79,  83,  87,  91,  95,  101,
                                 105, 109, 113, 117, 121, 125, 131, 135, 139, 143, 147, 151};

std::string Square(int side) {
    return std::to_string(side) + "x" + std::to_string(side);
}

} // namespace

// Out-of-range sizes, and every size of a symbology without sizes (GS1-128), come back as the bare
// number. QR size 1 gives "1 (21x21)", and rectangle size 25 gives "18x8".
std::string frCode2DSizeName(uint8_t type, int size) {
    if (type >= Code2DTypeCount) return std::to_string(size);
    const TfrCode2DTypeInfo& info = Code2DTypeTable[type];
    if (size < info.MinSize || size > info.MaxSize || size <= 0) return std::to_string(size);
    switch (type) {
    case c2dQRCode:
    case c2dGS1QR:
        return std::to_string(size) + " (" + Square(17 + 4 * size) + ")";
    case c2dHanXin:
        return std::to_string(size) + " (" + Square(21 + 2 * size) + ")";
    case c2dDataMatrix:
    case c2dGS1DataMatrix:
        return Square(kDataMatrixSides[size - 1]);
    case c2dDataMatrixRect: {
        const int* r = kDataMatrixRects[size - 25];
        return std::to_string(r[0]) + "x" + std::to_string(r[1]);
    }
    case c2dAztec:
        // Sizes 1 to 4 index the compact sides: size 2 reads "compact 19x19", while size 6 reads
        // "23x23".
        return std::string(size <= 4 ? "compact " : "") + Square(kAztecSides[size - 1]);
    default: // PDF417: data columns
        return std::to_string(size);
    }
}

std::string frCode2DLevelName(uint8_t type, int level) {
    if (level <= 0 || type >= Code2DTypeCount || level > Code2DTypeTable[type].ErrorLevels)
        return std::to_string(level);
    switch (type) {
    case c2dQRCode:
    case c2dGS1QR: {
        static const char* const names[] = {"L (7%)", "M (15%)", "Q (25%)", "H (30%)"};
        return names[level - 1];
    }
    case c2dHanXin: {
        static const char* const names[] = {"L1 (8%)", "L2 (15%)", "L3 (23%)", "L4 (30%)"};
        return names[level - 1];
    }
    case c2dAztec: {
        static const char* const names[] = {"10%", "23%", "36%", "50%"};
        return names[level - 1];
    }
    default: // PDF417 levels count from 0
        // Shown one lower, matching the level - 1 that Encode passes to libzint, so levels 1 to 9
        // read 0 to 8.
        return std::to_string(level - 1);
    }
}
