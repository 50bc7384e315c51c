#pragma once
// The scan-back check: every built page rendered at the target printer's
// resolution, as 1-bit dots, and every barcode on it read back by a real
// decoder (ZXing-C++) before anything is sent. A code passes when the
// decoder reads its value from where it is printed; one that runs off its
// label, has modules finer than a dot or than its symbology allows, or
// reads back wrong or not at all fails, with the reason.

#include <string>
#include <vector>

class TfrReport;

enum class TfrReadBackFault { None, OffLabel, BelowDot, BelowMinimum, NoDecoder, Unread, ReadAs };

struct TfrBarcodeReadBack {
    TfrReadBackFault Fault = TfrReadBackFault::None;
    double ModuleMm = 0;   // the module as printed
    double MinimumMm = 0;  // BelowMinimum: the symbology's smallest
    std::string Symbology; // BelowMinimum: its name; NoDecoder: ours
    int Page = 0;          // from 1
    int Ordinal = 0;       // the barcode and 2-D code objects in page and object order, from 0
    std::string Object;    // the object's name (CP936)
    std::string Value;     // what it should read (CP936)
    std::string Read;      // what the decoder read (UTF-8 as CP936); empty for nothing
    std::string Problem;   // why it fails (CP936); empty when it passes
    bool Ok() const { return Problem.empty(); }
};

// Renders every prepared page of the report at `dpi` and reads back every
// barcode and 2-D code object that prints bars (objects that print none are left to the
// list of unprintable records). `thermal`: the stock of a label printer.
// `toFile`: the whole sheet prints (a PDF has no unprintable edges);
// otherwise only the current printer's printable area does.
std::vector<TfrBarcodeReadBack> ReadBackBarcodes(TfrReport& report, int dpi, bool thermal,
                                                 bool toFile);

// Where a code is when no label name is known: "第 3 页 B" (CP936).
std::string ReadBackPlace(int page, const std::string& object);

// The resolution the check renders at for the report's current printer:
// the queue's own, or 203 dpi (a thermal label printer's) for a file.
int ReadBackResolution(bool& thermal);
