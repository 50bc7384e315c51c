#pragma once
// 2-D and GS1 symbols through libzint, the library made for them (our own
// encoder keeps the 23 linear symbologies): a symbol comes out as its dark
// modules, for the 2-D code object to lay out at whole device pixels.

#include "platform/gdi/geometry.h"
#include "platform/rtl/errors.h"

#include <cstdint>
#include <string>
#include <vector>

// Stored in templates as a byte: append only.
enum TfrCode2DType : uint8_t {
    c2dQRCode,
    c2dDataMatrix,     // square sizes
    c2dDataMatrixRect, // rectangular sizes
    c2dPDF417,
    c2dHanXin,
    c2dAztec,
    c2dGS1_128,
    c2dGS1DataMatrix,
    c2dGS1QR,
};
constexpr int Code2DTypeCount = 9;

struct TfrCode2DTypeInfo {
    const char* Name; // as the editor lists it
    bool Linear;      // one row of bars across the object (GS1-128)
    bool GS1;         // application identifiers in parentheses: "(01)..."
    bool Unicode;     // the text goes in as UTF-8, with ECI 26 when it is not ASCII
    int ErrorLevels;  // levels 1..n to choose from; 0: none
    int MinSize;      // fixed sizes (versions, columns) to choose from; 0: none
    int MaxSize;
    int QuietZone; // the light modules round the symbol its standard asks for
};
extern const TfrCode2DTypeInfo Code2DTypeTable[Code2DTypeCount];

// A value the symbology cannot hold, or options it does not have; the
// message is libzint's (or ours for the options).
class ECode2DError : public EfrError {
public:
    using EfrError::EfrError;
};

struct TfrCode2DOptions {
    uint8_t Type = c2dQRCode;
    int ErrorLevel = 0; // 0: the symbology's default
    int Size = 0;       // 0: the smallest that holds the text
};

// A symbol in modules. `Dark` covers its dark modules with rectangles
// (right and bottom exclusive): runs along each row, a run repeated on the
// rows below merged into one. A linear symbol is one row of bars, drawn
// across the whole bar height.
struct TfrCode2DSymbol {
    int Columns = 0;
    int Rows = 0;
    bool Linear = false;
    std::vector<gdi::TRect> Dark;
    std::string HumanText; // GS1-128: the text under the bars, AIs in parentheses
};

// How the editor names a fixed size and an error-correction level of a
// symbology (modules across for matrix sizes, "8x18" for rectangles, data
// columns for PDF417; the level's letter or number and its share).
std::string frCode2DSizeName(uint8_t type, int size);
std::string frCode2DLevelName(uint8_t type, int level);

// Encodes CP936 text. Raises ECode2DError when the text is empty, does not
// fit the chosen size, is not valid GS1 data (a warning of libzint's GS1
// check, such as a bad check digit, counts as a refusal) or the options are
// outside the symbology's.
TfrCode2DSymbol frEncodeCode2D(const TfrCode2DOptions& options, const std::string& cp936);
