/*
 * Keeps the report's view of printing: the system printer names with a virtual printer appended
 * last, the paper and bin tables, the current paper and a device mode, all kept in step with a
 * print::SystemPrinter. AttachPrinter builds the list; SelectPrinter and SetPaper change the
 * choice; ApplySettings writes the paper into the driver's mode; and ReadDeviceSettings reads back
 * what the driver actually took. Several failure paths drop to the virtual printer, whose papers
 * come from PaperTable. One process-wide instance is made by InitReportPrinter, rebuilt on reset,
 * or created lazily by ReportPrinter.
 */
#include "report/printer/printer.h"

#include "platform/print/system_printer.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "report/core/resource_strings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace {

constexpr int kVirtualPrinterName = 55007;
constexpr int kFirstPaperName = 55008;
constexpr int kDefaultSourceName = 55435;
constexpr int kCustomPaperName = 55074;
constexpr size_t kNameBuffer = 128; // names are kept as the 128-byte buffers held them

// NaN fails the first test and becomes the minimum. Out-of-range values are clamped, so 3e9 gives
// INT32_MAX; everything else is rounded.
int32_t ToInt32(double value) {
    if (!(value >= std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rtl::Round(value));
}

// CP936 text cut to fit a zero-terminated buffer, never inside a character.
std::string BufferName(const QString& name, size_t size) {
    std::string s = text::QStringToCp936(name);
    // A string shorter than the buffer already leaves room for the terminator.
    if (s.size() < size) return s;
    // At most size − 1 bytes are kept. A two-byte character that would cross that limit is dropped
    // whole. With size 4, "a" followed by two double-byte characters (5 bytes) keeps 3 bytes.
    size_t end = 0;
    while (end < s.size()) {
        const size_t step = text::IsLeadByte(static_cast<unsigned char>(s[end])) ? 2 : 1;
        if (end + step > size - 1) break;
        end += step;
    }
    s.resize(end);
    return s;
}

// Negative values become 0 and values above 32767 become 32767, to fit the int16_t device mode
// fields.
int16_t ClampShort(int value) {
    return static_cast<int16_t>(std::clamp(value, 0, 32767));
}

// Codes and sizes come from kWindowsPapers. Names stay empty until a TfrPrinter is constructed.
std::array<TPaperInfo, kPaperTableCount> MakePaperTable() {
    std::array<TPaperInfo, kPaperTableCount> table;
    for (size_t i = 0; i < table.size(); ++i) {
        const print::WindowsPaper& p = print::kWindowsPapers[i];
        table[i].Code = p.code;
        table[i].Width = p.width;
        table[i].Height = p.height;
    }
    return table;
}

std::unique_ptr<TfrPrinter> g_reportPrinter;
// The system printer the process-wide printer was last made on.
print::SystemPrinter* g_systemPrinter = nullptr;

} // namespace

// The table is shared by every TfrPrinter; each constructor rewrites its names.
std::array<TPaperInfo, kPaperTableCount> PaperTable = MakePaperTable();
// InitReportPrinter overwrites this with the paper size the new printer ends on.
int DefaultPaperSize = 9;
// False while InitReportPrinter rebuilds the printer and after DoneReportPrinter.
bool PrinterReady = false;

int32_t PaperToUnits(double tenthsMm) {
    // 254 tenths of a millimetre make one inch, so 254 gives kPrinterUnitsPerInch.
    return ToInt32(tenthsMm * kPrinterUnitsPerInch / 254.0);
}

int32_t PixelsToUnits(double pixels, int dpi) {
    // A non-positive dpi gives 0 instead of dividing by zero.
    if (dpi <= 0) return 0;
    return ToInt32(kPrinterUnitsPerInch / dpi * pixels);
}

TfrPrinter::TfrPrinter() {
    for (size_t i = 0; i < PaperTable.size(); ++i)
        PaperTable[i].Name = LoadResourceString(kFirstPaperName + static_cast<int>(i));
}

TfrPrinter::~TfrPrinter() = default;

void TfrPrinter::AttachPrinter(print::SystemPrinter* printer) {
    PrinterNames.Clear();
    PrinterIndex = 0;
    SystemPrinter = printer;
    // The system printer's list as it was last read: re-reading it is an
    // explicit refresh (the print run does one), never a side effect of a
    // reset or a template.
    const bool hasPrinters = printer && !printer->Printers().isEmpty();
    if (hasPrinters) {
        for (const QString& name : printer->Printers())
            PrinterNames.Add(BufferName(name, kNameBuffer));
        PrinterIndex = printer->PrinterIndex();
    }
    // The virtual printer is always the last name, so VirtualPrinterIndex is Count() − 1 and real
    // printers are the indices below it.
    PrinterNames.Add(LoadResourceString(kVirtualPrinterName));
    VirtualPrinterIndex = PrinterNames.Count() - 1;
    // With no system printers, the virtual printer is chosen and its settings come from the table;
    // otherwise the system's current printer is read.
    if (!hasPrinters) {
        PrinterIndex = VirtualPrinterIndex;
        ApplySettings();
    } else {
        ReadDeviceSettings();
    }
}

void TfrPrinter::SelectPrinter(int index) {
    // Reselecting the current index does nothing. FallBackToVirtual relies on this, which is why
    // it resets the mode itself.
    if (index == PrinterIndex) return;
    if (index < 0 || index >= PrinterNames.Count())
        throw print::EPrinter("Printer index out of range");
    PrinterIndex = index;
    if (index == VirtualPrinterIndex) {
        ApplySettings();
    } else if (SystemPrinter && !SystemPrinter->Printers().isEmpty()) {
        // If the system printer refuses the index, its list has changed since AttachPrinter.
        try {
            SystemPrinter->SetPrinterIndex(index);
        } catch (const print::EPrinter&) {
            // The system's list no longer has this entry: no settings to read.
            FallBackToVirtual();
            return;
        }
        ReadDeviceSettings();
    }
}

void TfrPrinter::FallBackToVirtual() {
    // Cleared first because SelectPrinter returns at once when the virtual printer is already
    // chosen, which would leave a stale mode.
    DeviceMode.reset();
    SelectPrinter(VirtualPrinterIndex);
}

bool TfrPrinter::GetChosenPrinter(QString& device, QString& driver, QString& port,
                                  print::DeviceMode& mode) const {
    if (!SystemPrinter || !SystemPrinter->GetPrinter(device, driver, port, mode)) return false;
    // A refresh of the system's list that no longer found the queue chosen
    // here moved the system printer on to another one: that one's settings
    // are not ours to read or change.
    return PrinterIndex >= 0 && PrinterIndex < PrinterNames.Count() &&
           PrinterNames[PrinterIndex] == BufferName(device, kNameBuffer);
}

void TfrPrinter::UseDefaultSourceOnly() {
    BinNames.Clear();
    BinNames.Add(LoadResourceString(kDefaultSourceName));
    BinCodes.fill(0);
    // Slot 0 always holds the default source; the device's own bins are appended after it.
    BinCodes[0] = print::kDefaultBin;
    BinCount = 1;
}

void TfrPrinter::ReadDeviceSettings() {
    // The virtual printer has no device to read; its settings come from the table.
    if (IsVirtual()) {
        ApplySettings();
        return;
    }
    try {
        QString device, driver, port;
        print::DeviceMode mode;
        print::DeviceCaps caps;
        // Zero dpi would divide by zero in the size conversion below, so it counts as an
        // unreadable printer.
        if (!GetChosenPrinter(device, driver, port, mode) || !SystemPrinter->Caps(caps) ||
            caps.logPixelsX <= 0 || caps.logPixelsY <= 0) {
            FallBackToVirtual();
            return;
        }
        DeviceName = BufferName(device, kNameBuffer);
        DriverName = BufferName(driver, kNameBuffer);
        PortName = BufferName(port, kNameBuffer);
        DeviceMode = mode;

        PaperSize = mode.paperSize;
        // Pixels divided by dpi gives inches, times 254 gives tenths of a millimetre: 4960 px at
        // 600 dpi gives 2099.7, stored as 2100.
        PaperWidth = ToInt32(static_cast<double>(caps.physicalWidth) / caps.logPixelsX * 254.0);
        PaperHeight = ToInt32(static_cast<double>(caps.physicalHeight) / caps.logPixelsY * 254.0);

        PaperCodes.fill(0);
        PaperNames.Clear();
        const std::vector<print::PaperEntry> papers = SystemPrinter->Papers();
        // Papers beyond the capacity of PaperCodes are dropped.
        PaperCount = static_cast<int>(std::min(papers.size(), PaperCodes.size()));
        for (int i = 0; i < PaperCount; ++i) {
            PaperCodes[i] = papers[i].code;
            PaperNames.Add(papers[i].custom ? LoadResourceString(kCustomPaperName)
                                            : BufferName(papers[i].name, 64));
        }

        Bin = mode.defaultSource;
        const std::vector<print::BinEntry> bins = SystemPrinter->Bins();
        UseDefaultSourceOnly();
        // Stops when BinCodes is full; one slot is already used by the default source.
        for (size_t i = 0; i < bins.size() && BinCount < static_cast<int>(BinCodes.size()); ++i) {
            BinCodes[BinCount++] = bins[i].code;
            BinNames.Add(BufferName(bins[i].name, 24));
        }

        // Any orientation other than portrait counts as landscape (1).
        Orientation = mode.orientation == print::DMORIENT_PORTRAIT ? 0 : 1;
    } catch (const EfrError&) {
        // A driver whose settings cannot be read leaves the virtual printer.
        FallBackToVirtual();
    }
}

void TfrPrinter::ApplySettings() {
    if (IsVirtual()) {
        DeviceMode.reset();
        PaperNames.Clear();
        PaperCodes.fill(0);
        for (size_t i = 0; i < PaperTable.size(); ++i) {
            PaperNames.Add(PaperTable[i].Name);
            PaperCodes[i] = static_cast<int16_t>(PaperTable[i].Code);
        }
        PaperCount = kPaperTableCount;
        UseDefaultSourceOnly();
        // A custom or unlisted code keeps the current width and height. A listed code takes the
        // table's size, swapped for landscape.
        if (PaperSize != print::kCustomPaper) {
            for (const TPaperInfo& p : PaperTable) {
                if (p.Code != PaperSize) continue;
                PaperWidth = p.Width;
                PaperHeight = p.Height;
                if (Orientation == 1) std::swap(PaperWidth, PaperHeight);
                break;
            }
        }
        return;
    }

    QString device, driver, port;
    print::DeviceMode mode;
    if (!GetChosenPrinter(device, driver, port, mode)) {
        FallBackToVirtual();
        return;
    }
    // Custom paper sends its size; any other paper clears the size flags so the driver goes by
    // code alone.
    if (PaperSize == print::kCustomPaper) {
        mode.fields |= print::DM_PAPERLENGTH | print::DM_PAPERWIDTH;
        mode.paperLength = ClampShort(PaperHeight);
        mode.paperWidth = ClampShort(PaperWidth);
    } else {
        mode.fields &= ~(print::DM_PAPERLENGTH | print::DM_PAPERWIDTH);
    }
    // Each field is written only when the driver's mode already carries its flag.
    if (mode.fields & print::DM_PAPERSIZE)
        mode.paperSize = static_cast<int16_t>(std::clamp(PaperSize, -32768, 32767));
    if (mode.fields & print::DM_ORIENTATION)
        mode.orientation = Orientation == 0 ? print::DMORIENT_PORTRAIT : print::DMORIENT_LANDSCAPE;
    if (mode.fields & print::DM_COPIES) mode.copies = 1;
    // The default bin leaves the driver's source as it is.
    if ((mode.fields & print::DM_DEFAULTSOURCE) && Bin != print::kDefaultBin)
        mode.defaultSource = static_cast<int16_t>(std::clamp(Bin, -32768, 32767));
    SystemPrinter->SetDeviceMode(mode);
    // Read back so the fields reflect what the driver accepted, not what was asked.
    ReadDeviceSettings();
}

void TfrPrinter::SetPaper(int code, int width, int height, int orientation, int bin, bool force) {
    // Paper is not changed while the system printer is printing.
    if (SystemPrinter && SystemPrinter->Printing()) return;
    // Unchanged paper is not applied again unless force is set.
    if (!force && IsSamePaper(code, width, height, orientation, bin)) return;
    PaperSize = code;
    PaperWidth = width;
    PaperHeight = height;
    Orientation = orientation == 0 ? 0 : 1;
    Bin = bin;
    ApplySettings();
}

bool TfrPrinter::IsSamePaper(int code, int width, int height, int orientation, int bin) const {
    // Custom paper compares size within 1 tenth (2101×2969 matches 2100×2970) and orientation, and
    // ignores the bin. Other papers compare code and orientation, and a default-bin request
    // matches any current bin.
    if (code == PaperSize && code == print::kCustomPaper)
        return std::abs(PaperWidth - width) <= 1 && std::abs(PaperHeight - height) <= 1 &&
               orientation == Orientation;
    return code == PaperSize && orientation == Orientation &&
           (bin == Bin || bin == print::kDefaultBin);
}

void TfrPrinter::FillPageInfo(PrinterPageInfo& info) {
    print::DeviceCaps caps;
    // A real printer without usable caps falls back first, so the virtual branch below handles it.
    if (!IsVirtual() &&
        !(SystemPrinter && SystemPrinter->Caps(caps) && caps.logPixelsX > 0 && caps.logPixelsY > 0))
        FallBackToVirtual();

    if (IsVirtual()) {
        info.PageWidth = PaperToUnits(PaperWidth);
        info.PageHeight = PaperToUnits(PaperHeight);
        // The virtual printer gets 50 tenths (5 mm) margins on every side.
        info.OffsetX = info.OffsetY = PaperToUnits(50);
        info.PrintableWidth = info.PageWidth - 2 * info.OffsetX;
        info.PrintableHeight = info.PageHeight - 2 * info.OffsetY;
        return;
    }
    // Pixel values are kept alongside the converted units.
    info.PhysWidthPx = caps.physicalWidth;
    info.PhysHeightPx = caps.physicalHeight;
    info.PageWidth = PixelsToUnits(caps.physicalWidth, caps.logPixelsX);
    info.PageHeight = PixelsToUnits(caps.physicalHeight, caps.logPixelsY);
    info.PhysOffsetXPx = caps.physicalOffsetX;
    info.PhysOffsetYPx = caps.physicalOffsetY;
    info.OffsetX = PixelsToUnits(caps.physicalOffsetX, caps.logPixelsX);
    info.OffsetY = PixelsToUnits(caps.physicalOffsetY, caps.logPixelsY);
    info.PrintableWidthPx = caps.horzRes;
    info.PrintableHeightPx = caps.vertRes;
    info.PrintableWidth = PixelsToUnits(caps.horzRes, caps.logPixelsX);
    info.PrintableHeight = PixelsToUnits(caps.vertRes, caps.logPixelsY);
}

void TfrPrinter::ShowPrinterProperties() {
    if (IsVirtual() || !OnPrinterProperties || !SystemPrinter) return;
    QString device, driver, port;
    print::DeviceMode copy;
    if (!SystemPrinter->GetPrinter(device, driver, port, copy)) return;
    // The dialog edits a copy, which is written and re-read only when confirmed.
    if (!OnPrinterProperties(*SystemPrinter, copy)) return;
    SystemPrinter->SetDeviceMode(copy);
    ReadDeviceSettings();
}

int TfrPrinter::PaperIndex(int code) const {
    for (int i = 0; i < PaperCount; ++i)
        if (PaperCodes[i] == code) return i;
    // An unknown code gives the last entry, or -1 when there are no papers.
    return PaperCount - 1;
}

int TfrPrinter::BinIndex(int code) const {
    for (int i = 0; i < BinCount; ++i)
        if (BinCodes[i] == code) return i;
    // An unknown code gives entry 0, the default source.
    return 0;
}

void TfrPrinter::Refresh() {
    // A settings dialog may have made another printer the system's current one.
    if (!IsVirtual() && SystemPrinter && SystemPrinter->PrinterIndex() >= 0 &&
        SystemPrinter->PrinterIndex() < VirtualPrinterIndex)
        PrinterIndex = SystemPrinter->PrinterIndex();
    ReadDeviceSettings();
}

void InitReportPrinter(print::SystemPrinter* printer) {
    // A reset makes the printer afresh on the same system printer, so every
    // test or fuzz input starts from the same paper.
    static const bool resetRegistered = [] {
        frRegisterReset([] {
            if (g_reportPrinter) InitReportPrinter(g_systemPrinter);
        });
        return true;
    }();
    (void)resetRegistered;
    PrinterReady = false;
    g_systemPrinter = printer;
    g_reportPrinter = std::make_unique<TfrPrinter>();
    TfrPrinter& p = *g_reportPrinter;
    try {
        p.AttachPrinter(printer);
        // With no device mode after attaching, the virtual printer is chosen and PaperSize becomes
        // -1, which then becomes DefaultPaperSize.
        if (!p.DeviceMode) {
            p.SelectPrinter(p.VirtualPrinterIndex);
            p.PaperSize = -1;
        }
    } catch (const EfrError&) {
        // A printer that cannot be read leaves the virtual printer in charge.
    }
    // Also reached after a swallowed EfrError, with whatever state p had reached.
    DefaultPaperSize = p.PaperSize;
    PrinterReady = true;
}

TfrPrinter& ReportPrinter() {
    // Made on first use, on print::Printer().
    if (!g_reportPrinter) InitReportPrinter(&print::Printer());
    return *g_reportPrinter;
}

void DoneReportPrinter() {
    // A later ReportPrinter call makes the printer again.
    g_reportPrinter.reset();
    PrinterReady = false;
}
