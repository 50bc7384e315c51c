/*
 * Presents the system's CUPS printers through Qt's print-device plugin as a device with coded
 * paper and source lists, a DeviceMode of DM_ fields and DeviceCaps in pixels, and prints each job
 * as a PDF painted with QPrinter. current_ holds the loaded Device, job_ the open job and output_
 * an open output file; Refresh or SetPrinterIndex loads the Device, and BeginDoc, NewPage and
 * EndDoc or AbortDoc run one job. Without an output file, a job spools its own temporary PDF and
 * EndDoc hands it to CUPS with media, copies, orientation and slot options. Between
 * BeginOutputFile and EndOutputFile, every job adds pages to one PDF written under a reserved name
 * beside the target and renamed over it at the end. On a label printer each page is painted into a
 * grey picture and thresholded to 1-bit dots; finished PDFs have their font names mended by
 * TagSubsetFonts.
 */
#include "platform/print/system_printer.h"

#include "platform/print/paper_sizes.h"
#include "platform/print/pdf_font_names.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <QTemporaryFile>
#include <cups/cups.h>
#include <private/qprintdevice_p.h>
#include <qpa/qplatformprintersupport.h>
#include <qpa/qplatformprintplugin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace print {

namespace {

// The fixed code arrays of the engine hold 256 papers and 256 sources, one of
// which is the "default" source it adds itself.
constexpr size_t kMaxPapers = 256;
constexpr size_t kMaxBins = 255;
constexpr int16_t kFirstUserBin = 256; // DMBIN_USER: the driver's own sources

QPlatformPrinterSupport* Support() {
    return QPlatformPrinterSupportPlugin::get();
}

// Points to tenths of a millimetre: 72 points are one inch, 254 tenths; e.g. 595 pt gives 595 *
// 254 / 72 = 2099.03, rounded to 2099.
int TenthsMm(double points) {
    return static_cast<int>(std::lround(points * 254.0 / 72.0));
}

// Points to device pixels at the given resolution; e.g. 595 pt at 300 dpi gives 2479.17, rounded
// to 2479.
int Pixels(double points, int dpi) {
    return static_cast<int>(std::lround(points * dpi / 72.0));
}

// Fixed source codes for the Qt input-slot kinds; any other kind gives 0, which the Device
// constructor replaces with a driver-defined code from kFirstUserBin up.
int16_t BinCode(QPrint::InputSlotId id) {
    switch (id) {
    case QPrint::Upper:
        return 1;
    case QPrint::Lower:
        return 2;
    case QPrint::Middle:
        return 3;
    case QPrint::Manual:
        return 4;
    case QPrint::Envelope:
        return 5;
    case QPrint::EnvelopeManual:
        return 6;
    case QPrint::Auto:
        return 7;
    case QPrint::Tractor:
        return 8;
    case QPrint::SmallFormat:
        return 9;
    case QPrint::LargeFormat:
        return 10;
    case QPrint::LargeCapacity:
        return 11;
    case QPrint::Cassette:
        return 14;
    case QPrint::FormSource:
        return 15;
    default:
        return 0;
    }
}

} // namespace

// One printer as the plugin describes it, plus the mode chosen for it; papers and pageSizes share
// indices, and pageIndex or customPage says which page a job prints on.
struct SystemPrinter::Device {
    QString id;
    QPrintDevice device;
    std::vector<PaperEntry> papers;
    std::vector<QPageSize> pageSizes; // parallel to papers; invalid for the custom entry
    std::vector<BinEntry> bins;
    std::vector<int> resolutions;
    bool customSizes = false;
    bool labelPrinter = false;
    QSize minSize, maxSize; // points

    DeviceMode mode;
    int pageIndex = -1;   // into papers; -1 when printing on customPage
    QPageSize customPage; // a size no listed paper matches
    int binIndex = -1;

    // When the plugin has no such device the lists stay empty and valid() is false, so LoadCurrent
    // discards the object.
    explicit Device(const QString& printer) : id(printer) {
        if (QPlatformPrinterSupport* ps = Support()) device = ps->createPrintDevice(printer);
        if (!device.isValid()) return;

        customSizes = device.supportsCustomPageSizes();
        minSize = device.minimumPhysicalPageSize();
        maxSize = device.maximumPhysicalPageSize();
        // When custom sizes are allowed, one of the 256 paper slots is kept for the custom entry
        // appended after the list.
        const size_t listed = customSizes ? kMaxPapers - 1 : kMaxPapers;
        for (const QPageSize& size : device.supportedPageSizes()) {
            if (papers.size() == listed) break;
            const QSize pt = size.sizePoints();
            PaperEntry e;
            e.width = TenthsMm(pt.width());
            e.height = TenthsMm(pt.height());
            e.code = static_cast<int16_t>(PaperCodeForSize(e.width, e.height));
            e.name = size.name();
            papers.push_back(e);
            pageSizes.push_back(size);
        }
        if (customSizes) {
            PaperEntry e;
            e.code = kCustomPaper;
            e.custom = true;
            papers.push_back(e);
            pageSizes.emplace_back();
        }

        // Driver-defined codes count up from 256 in slot order, one per slot that has no fixed
        // code or a code already used.
        int16_t user = kFirstUserBin;
        for (const QPrint::InputSlot& slot : device.supportedInputSlots()) {
            if (bins.size() == kMaxBins) break;
            int16_t code = BinCode(slot.id);
            // Two choices of one kind keep apart as driver-defined sources.
            const bool taken = std::any_of(bins.begin(), bins.end(),
                                           [&](const BinEntry& b) { return b.code == code; });
            // E.g. two Upper trays: the first keeps code 1, the second gets 256.
            if (code == 0 || taken) code = user++;
            bins.push_back(
                {code, slot.name.isEmpty() ? QString::fromLatin1(slot.key) : slot.name, slot.key});
        }

        const QList<int> dpis = device.supportedResolutions();
        resolutions.assign(dpis.begin(), dpis.end());
        // Resolutions go into int16_t fields of the mode, so only 1 to 32767 dpi are kept.
        std::erase_if(resolutions, [](int r) { return r <= 0 || r > 32767; });
        int dpi = device.defaultResolution();
        // An unusable default falls back to the first kept resolution, or 300 dpi when none is
        // kept; that value is then the only listed one.
        if (dpi <= 0 || dpi > 32767) dpi = resolutions.empty() ? 300 : resolutions.front();
        if (resolutions.empty()) resolutions.push_back(dpi);
        const QList<QPrint::ColorMode> colours = device.supportedColorModes();
        // A printer counts as a label printer when it offers no colour mode and no resolution
        // above 600 dpi.
        labelPrinter =
            !colours.contains(QPrint::Color) &&
            std::all_of(resolutions.begin(), resolutions.end(), [](int r) { return r <= 600; });

        mode.fields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE |
                      DM_PRINTQUALITY | DM_YRESOLUTION;
        mode.orientation = DMORIENT_PORTRAIT;
        mode.copies = 1;
        mode.printQuality = mode.yResolution = static_cast<int16_t>(dpi);

        const QPageSize def = device.defaultPageSize();
        // The default paper is matched by key; the custom entry's invalid size is skipped, and the
        // first match wins.
        for (size_t i = 0; i < pageSizes.size() && pageIndex < 0; ++i)
            if (pageSizes[i].isValid() && pageSizes[i].key() == def.key())
                pageIndex = static_cast<int>(i);
        // Without a match the first listed paper is taken, unless the list holds only the custom
        // entry.
        if (pageIndex < 0 && !papers.empty() && !papers.front().custom) pageIndex = 0;
        if (pageIndex >= 0) {
            UsePaper(pageIndex, papers[pageIndex].code);
        } else {
            // A printer that lists no paper prints on its default size.
            customPage = def.isValid() ? def : QPageSize(QPageSize::A4);
            const QSize pt = customPage.sizePoints();
            UseCustom(TenthsMm(pt.width()), TenthsMm(pt.height()));
        }

        // The default source is matched by key; the last matching bin wins, and without a match
        // the first bin is used.
        const QByteArray defSlot = device.defaultInputSlot().key;
        for (size_t i = 0; i < bins.size(); ++i)
            if (bins[i].key == defSlot) binIndex = static_cast<int>(i);
        if (binIndex < 0 && !bins.empty()) binIndex = 0;
        mode.defaultSource = binIndex >= 0 ? bins[binIndex].code : 0;
    }

    bool valid() const { return device.isValid(); }

    // The code may differ from the paper's own: TakeCustom passes kCustomPaper for a listed paper,
    // which keeps the width and length fields flagged while the page stays a listed one.
    void UsePaper(int index, int16_t code) {
        pageIndex = index;
        mode.paperSize = code;
        mode.paperWidth = static_cast<int16_t>(papers[index].width);
        mode.paperLength = static_cast<int16_t>(papers[index].height);
        if (code == kCustomPaper)
            mode.fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        else
            mode.fields &= ~(DM_PAPERWIDTH | DM_PAPERLENGTH);
    }

    // Prints on customPage; the caller sets customPage first, as Page() returns it whenever
    // pageIndex is -1.
    void UseCustom(int width, int height) {
        pageIndex = -1;
        mode.paperSize = kCustomPaper;
        mode.paperWidth = static_cast<int16_t>(width);
        mode.paperLength = static_cast<int16_t>(height);
        mode.fields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
    }

    // The listed paper closest to this size, within the tolerance; -1 if none.
    int FindBySize(int width, int height) const {
        int best = -1;
        int bestDistance = 2 * kSizeTolerance + 1;
        for (size_t i = 0; i < papers.size(); ++i) {
            if (papers[i].custom) continue;
            const int dw = std::abs(papers[i].width - width);
            const int dh = std::abs(papers[i].height - height);
            if (dw > kSizeTolerance || dh > kSizeTolerance || dw + dh >= bestDistance) continue;
            best = static_cast<int>(i);
            bestDistance = dw + dh;
        }
        return best;
    }

    // Tenths of a millimetre back to points, with half a point of slack on every bound; e.g. 1000
    // tenths are 1000 * 72 / 254 = 283.46 pt.
    bool CustomFits(int width, int height) const {
        if (!customSizes || width <= 0 || height <= 0) return false;
        const double w = width * 72.0 / 254.0;
        const double h = height * 72.0 / 254.0;
        return w >= minSize.width() - 0.5 && h >= minSize.height() - 0.5 &&
               w <= maxSize.width() + 0.5 && h <= maxSize.height() + 0.5;
    }

    // A custom size: the listed paper of that size when there is one (so CUPS
    // gets its own media name), else a custom sheet when the driver allows it.
    bool TakeCustom(int width, int height) {
        // On any false return the mode keeps its earlier paper.
        if (width <= 0 || height <= 0) return false;
        const int i = FindBySize(width, height);
        if (i >= 0) {
            UsePaper(i, kCustomPaper);
            return true;
        }
        if (!CustomFits(width, height)) return false;
        // Tenths to millimetres; ExactMatch keeps the size as asked instead of snapping it to a
        // standard one.
        customPage = QPageSize(QSizeF(width / 10.0, height / 10.0), QPageSize::Millimeter,
                               QString(), QPageSize::ExactMatch);
        UseCustom(width, height);
        return true;
    }

    // A code that no listed paper carries and FindWindowsPaper does not know is ignored, leaving
    // the earlier paper.
    void TakePaper(int16_t code) {
        for (size_t i = 0; i < papers.size(); ++i)
            if (!papers[i].custom && papers[i].code == code) {
                UsePaper(static_cast<int>(i), code);
                return;
            }
        // A sheet the driver knows under another code, or as a custom size.
        if (const WindowsPaper* p = FindWindowsPaper(code)) {
            // A listed paper of the sheet's size is taken under its own code, not the code asked
            // for.
            const int i = FindBySize(p->width, p->height);
            if (i >= 0)
                UsePaper(i, papers[i].code);
            else
                TakeCustom(p->width, p->height);
        }
    }

    // Each field is taken only when flagged and acceptable; a rejected value leaves the current
    // setting without any error, and a custom size needs both width and length flagged.
    void Apply(const DeviceMode& m) {
        if (m.fields & DM_PAPERSIZE) {
            if (m.paperSize == kCustomPaper) {
                if ((m.fields & (DM_PAPERWIDTH | DM_PAPERLENGTH)) ==
                    (DM_PAPERWIDTH | DM_PAPERLENGTH))
                    TakeCustom(m.paperWidth, m.paperLength);
            } else {
                TakePaper(m.paperSize);
            }
        }
        if ((m.fields & DM_ORIENTATION) &&
            (m.orientation == DMORIENT_PORTRAIT || m.orientation == DMORIENT_LANDSCAPE))
            mode.orientation = m.orientation;
        if ((m.fields & DM_COPIES) && m.copies >= 1) mode.copies = m.copies;
        if (m.fields & DM_DEFAULTSOURCE) {
            // The source must be one of the bins; the last bin with that code wins.
            for (size_t i = 0; i < bins.size(); ++i)
                if (bins[i].code == m.defaultSource) {
                    binIndex = static_cast<int>(i);
                    mode.defaultSource = m.defaultSource;
                }
        }
        // The resolution must be listed, and a flagged vertical one must equal it, since one dpi
        // is used on both axes.
        if ((m.fields & DM_PRINTQUALITY) &&
            std::find(resolutions.begin(), resolutions.end(), m.printQuality) !=
                resolutions.end() &&
            (!(m.fields & DM_YRESOLUTION) || m.yResolution == m.printQuality))
            mode.printQuality = mode.yResolution = m.printQuality;
    }

    QPageSize Page() const { return pageIndex >= 0 ? pageSizes[pageIndex] : customPage; }

    bool Landscape() const { return mode.orientation == DMORIENT_LANDSCAPE; }

    // Page size and printable margins in device pixels at the mode's resolution, turned when the
    // orientation is landscape.
    DeviceCaps Caps() const {
        const QPageSize page = Page();
        // A listed paper is as large as the driver says in points; a custom
        // one as large as asked.
        QSizeF size = pageIndex >= 0 ? QSizeF(page.sizePoints())
                                     : page.size(QPageSize::Millimeter) * (72.0 / 25.4);
        // Margins are asked for the portrait sheet and turned below with it.
        QMarginsF m = device.printableMargins(page, QPageLayout::Portrait, mode.printQuality);
        if (Landscape()) {
            // Landscape turns the sheet a quarter to the right: the bottom
            // edge becomes the left one.
            size.transpose();
            // E.g. portrait margins left 10, top 20, right 30, bottom 40 become left 40, top 10,
            // right 20, bottom 30.
            m = QMarginsF(m.bottom(), m.left(), m.top(), m.right());
        }
        DeviceCaps c;
        c.logPixelsX = mode.printQuality;
        c.logPixelsY = mode.yResolution;
        c.physicalWidth = Pixels(size.width(), c.logPixelsX);
        c.physicalHeight = Pixels(size.height(), c.logPixelsY);
        c.physicalOffsetX = Pixels(m.left(), c.logPixelsX);
        c.physicalOffsetY = Pixels(m.top(), c.logPixelsY);
        // The printable width: the sheet less both side margins, in pixels.
        c.horzRes = Pixels(size.width() - m.left() - m.right(), c.logPixelsX);
        c.vertRes = Pixels(size.height() - m.top() - m.bottom(), c.logPixelsY);
        return c;
    }
};

// What a job prints on: the layout the PDF engine writes, the resolution,
// and the corner of the printable area in device pixels.
struct SystemPrinter::Sheet {
    QPageLayout layout;
    int dpi = 300;
    int offsetX = 0;
    int offsetY = 0;
};

// An open output file: one PDF document across the jobs of a print run.
struct SystemPrinter::Output {
    QString target;
    QString temp; // written here, renamed over the target when done
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    int dpi = 0; // fixed by the first job
    Calibration calibration;
};

// printer and painter point into the Output or at the job's own objects; in a raster job painter
// points at pagePainter instead.
struct SystemPrinter::Job {
    QPrinter* printer = nullptr;
    QPainter* painter = nullptr;
    int dpi = 0;
    // A queue job: its own PDF, spooled until EndDoc hands it to CUPS.
    std::unique_ptr<QTemporaryFile> spool;
    std::unique_ptr<QPrinter> ownPrinter;
    std::unique_ptr<QPainter> ownPainter;
    QString queue;
    QString title;
    std::vector<std::pair<QByteArray, QByteArray>> options;
    Calibration calibration;
    // A label printer's job: each page is painted into a picture at the
    // printer's resolution and goes into the spool as 1-bit dots.
    bool raster = false;
    QSize rasterSize;
    QImage page;
    std::unique_ptr<QPainter> pagePainter;
    QTransform origin; // calibration and printable corner, in device pixels
};

SystemPrinter::SystemPrinter() {
    Refresh();
}

SystemPrinter::~SystemPrinter() {
    // A job or file left open by a failure is not half printed.
    AbortDoc();
    AbortOutputFile();
}

// Keeps the current printer when it is still listed, else takes the system default, else the first
// one. The same printer is not reloaded, so its mode settings survive; with no printers index_
// becomes -1 and current_ is cleared.
void SystemPrinter::Refresh() {
    QPlatformPrinterSupport* ps = Support();
    printers_ = ps ? ps->availablePrintDeviceIds() : QStringList();
    int index = current_ ? static_cast<int>(printers_.indexOf(current_->id)) : -1;
    if (index < 0 && ps) index = static_cast<int>(printers_.indexOf(ps->defaultPrintDeviceId()));
    if (index < 0 && !printers_.isEmpty()) index = 0;
    if (index >= 0 && current_ && current_->id == printers_[index]) {
        index_ = index;
        return;
    }
    index_ = index;
    LoadCurrent();
}

// Loading replaces the device and its mode even when the index is the current one.
void SystemPrinter::SetPrinterIndex(int index) {
    if (index < 0 || index >= printers_.size()) throw EPrinter("Printer index out of range");
    index_ = index;
    LoadCurrent();
}

// current_ is null when no printer is chosen or the chosen one is not a valid device.
void SystemPrinter::LoadCurrent() {
    current_.reset();
    if (index_ < 0) return;
    auto device = std::make_unique<Device>(printers_[index_]);
    if (device->valid()) current_ = std::move(device);
}

bool SystemPrinter::GetPrinter(QString& device, QString& driver, QString& port,
                               DeviceMode& mode) const {
    if (!current_) return false;
    device = current_->id;
    driver = current_->device.makeAndModel();
    port = current_->device.location();
    mode = current_->mode;
    return true;
}

// Apply takes only acceptable fields, so true means a printer was loaded, not that every field was
// taken.
bool SystemPrinter::SetDeviceMode(const DeviceMode& mode) {
    if (!current_) return false;
    current_->Apply(mode);
    return true;
}

std::vector<PaperEntry> SystemPrinter::Papers() const {
    return current_ ? current_->papers : std::vector<PaperEntry>();
}

std::vector<BinEntry> SystemPrinter::Bins() const {
    return current_ ? current_->bins : std::vector<BinEntry>();
}

std::vector<int> SystemPrinter::Resolutions() const {
    return current_ ? current_->resolutions : std::vector<int>();
}

bool SystemPrinter::SupportsCustomSize() const {
    return current_ && current_->customSizes;
}

bool SystemPrinter::IsLabelPrinter() const {
    return current_ && current_->labelPrinter;
}

// A job's calibration exists only while the job is open.
Calibration SystemPrinter::JobCalibration() const {
    return job_ ? job_->calibration : Calibration();
}

bool SystemPrinter::Caps(DeviceCaps& caps) const {
    if (!current_) return false;
    caps = current_->Caps();
    return true;
}

QPageSize SystemPrinter::CurrentPageSize() const {
    return current_ ? current_->Page() : QPageSize();
}

QByteArray SystemPrinter::CurrentInputSlot() const {
    if (!current_ || current_->binIndex < 0) return QByteArray();
    return current_->bins[current_->binIndex].key;
}

bool SystemPrinter::Printing() const {
    return job_ != nullptr;
}

namespace {

// Full-page mode puts the origin at the sheet's corner with no margins, so the offsets in Sheet
// place the printable area.
void SetUpPdf(QPrinter& printer, const QString& fileName, int dpi, const QPageLayout& layout,
              const QString& title) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    printer.setResolution(dpi);
    printer.setFullPage(true);
    printer.setPageLayout(layout);
    printer.setDocName(title);
    printer.setCreator(QCoreApplication::applicationName());
}

} // namespace

// A sheet from the printer's current paper, orientation, resolution and printable corner; when an
// output file is open StartJob puts this job into that file.
bool SystemPrinter::BeginDoc(const QString& title) {
    if (job_ || !current_) return false;
    const Device& d = *current_;
    const DeviceCaps c = d.Caps();
    Sheet sheet;
    sheet.layout = QPageLayout(
        d.Page(), d.Landscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    sheet.dpi = d.mode.printQuality;
    sheet.offsetX = c.physicalOffsetX;
    sheet.offsetY = c.physicalOffsetY;
    return StartJob(title, sheet);
}

// Only with an open output file; the sizes are checked with !(x > 0) so that NaN is refused as
// well.
bool SystemPrinter::BeginDoc(const QString& title, const FileSheet& fileSheet) {
    if (job_ || !output_ || fileSheet.dpi <= 0 || !(fileSheet.sizeMm.width() > 0) ||
        !(fileSheet.sizeMm.height() > 0))
        return false;
    Sheet sheet;
    sheet.layout = QPageLayout(
        QPageSize(fileSheet.sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF());
    sheet.dpi = fileSheet.dpi;
    sheet.offsetX = fileSheet.edgeX;
    sheet.offsetY = fileSheet.edgeY;
    return StartJob(title, sheet);
}

// Only stores the job in job_ on success, so a failed start leaves Printing() false; the spool of
// a failed queue job goes with the discarded Job.
bool SystemPrinter::StartJob(const QString& title, const Sheet& sheet) {
    auto job = std::make_unique<Job>();
    job->dpi = sheet.dpi;
    if (output_) {
        Output& out = *output_;
        // The first job of a file opens the painter and fixes the file's resolution.
        if (!out.painter.isActive()) {
            SetUpPdf(out.printer, out.temp, sheet.dpi, sheet.layout, title);
            if (!out.painter.begin(&out.printer)) return false;
            out.dpi = sheet.dpi;
        } else {
            // The next page of the same file, on this job's paper.
            out.printer.setPageLayout(sheet.layout);
            if (!out.printer.newPage()) return false;
        }
        job->printer = &out.printer;
        job->painter = &out.painter;
        job->calibration = out.calibration;
        // The painter is shared between jobs, so each job starts from a fresh transform.
        out.painter.resetTransform();
        // Job coordinates are in the job's pixels: e.g. a 300 dpi job in a 600 dpi file is scaled
        // by 2.
        if (sheet.dpi != out.dpi)
            out.painter.scale(double(out.dpi) / sheet.dpi, double(out.dpi) / sheet.dpi);
    } else {
        if (!current_) return false;
        const Device& d = *current_;
        // Open and closed only to create a unique name for the PDF engine; the temporary file is
        // removed when the Job is destroyed.
        job->spool = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                      QStringLiteral("/velkor-job-XXXXXX.pdf"));
        if (!job->spool->open()) return false;
        job->spool->close();
        job->ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        job->ownPainter = std::make_unique<QPainter>();
        SetUpPdf(*job->ownPrinter, job->spool->fileName(), sheet.dpi, sheet.layout, title);
        if (!job->ownPainter->begin(job->ownPrinter.get())) return false;
        job->printer = job->ownPrinter.get();
        job->painter = job->ownPainter.get();
        job->queue = d.id;
        job->title = title;
        // Calibration is loaded only when useCalibration_ is set; a file job takes the Output's
        // instead.
        if (useCalibration_) job->calibration = LoadCalibration(d.id);
        job->raster = d.labelPrinter;
        // What the queue needs to print the spooled pages as set here.
        job->options.emplace_back("media", d.Page().key().toUtf8());
        if (d.mode.copies > 1)
            job->options.emplace_back("copies", QByteArray::number(d.mode.copies));
        // A flag option, sent with an empty value.
        if (d.Landscape()) job->options.emplace_back("landscape", QByteArray());
        const QByteArray slot = CurrentInputSlot();
        if (!slot.isEmpty()) job->options.emplace_back("InputSlot", slot);
    }
    // Calibration moves and stretches the whole sheet about its corner; then
    // device pixels count from the printable corner, as on a printer's own
    // canvas (the PDF engine's origin is the corner of the sheet).
    job->origin = CalibrationTransform(job->calibration, sheet.dpi);
    job->origin.translate(sheet.offsetX, sheet.offsetY);
    // job_ is set before BeginRasterPage because that method reads job_; a failure there ends the
    // job through AbortDoc.
    if (job->raster) {
        const QSizeF points = sheet.layout.fullRectPoints().size();
        job->rasterSize =
            QSize(Pixels(points.width(), sheet.dpi), Pixels(points.height(), sheet.dpi));
        job_ = std::move(job);
        if (!BeginRasterPage()) {
            AbortDoc();
            return false;
        }
        return true;
    }
    // Combined with the scale set above for file jobs.
    job->painter->setTransform(job->origin, true);
    job_ = std::move(job);
    return true;
}

bool SystemPrinter::BeginRasterPage() {
    Job& job = *job_;
    const int dpi = job.dpi;
    job.page = QImage(job.rasterSize, QImage::Format_Grayscale8);
    if (job.page.isNull()) return false;
    const int dotsPerMetre = static_cast<int>(std::lround(dpi / 0.0254));
    job.page.setDotsPerMeterX(dotsPerMetre);
    job.page.setDotsPerMeterY(dotsPerMetre);
    job.page.fill(Qt::white);
    job.pagePainter = std::make_unique<QPainter>();
    if (!job.pagePainter->begin(&job.page)) return false;
    // Whole dots only: a grey edge would be cut at the threshold anyway.
    job.pagePainter->setRenderHint(QPainter::Antialiasing, false);
    job.pagePainter->setRenderHint(QPainter::TextAntialiasing, false);
    job.pagePainter->setTransform(job.origin);
    job.painter = job.pagePainter.get();
    return true;
}

// The picture's painter is ended before its pixels are read.
bool SystemPrinter::FlushRasterPage() {
    Job& job = *job_;
    job.pagePainter->end();
    // Dark is ink: a threshold, never a dither, so a bar stays a bar.
    QImage dots(job.page.size(), QImage::Format_Mono);
    if (dots.isNull()) return false;
    // Index 0 is black and index 1 white, so a grey value of 128 or more sets its bit, the most
    // significant bit being the leftmost dot, and darker pixels stay black.
    dots.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    dots.setDotsPerMeterX(job.page.dotsPerMeterX());
    dots.setDotsPerMeterY(job.page.dotsPerMeterY());
    for (int y = 0; y < job.page.height(); ++y) {
        const uchar* grey = job.page.constScanLine(y);
        uchar* bits = dots.scanLine(y);
        std::fill(bits, bits + dots.bytesPerLine(), uchar(0));
        for (int x = 0; x < job.page.width(); ++x)
            if (grey[x] >= 128) bits[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    // Drawn untransformed at the sheet's corner: the own printer runs at the sheet's resolution,
    // so one picture pixel is one device pixel.
    QPainter& pdf = *job.ownPainter;
    pdf.save();
    pdf.resetTransform();
    pdf.drawImage(QRect(QPoint(0, 0), job.rasterSize), dots);
    pdf.restore();
    return true;
}

// Failures of the flush or the new picture are not reported to the caller.
void SystemPrinter::NewPage() {
    if (!job_) return;
    if (job_->raster) {
        FlushRasterPage();
        job_->printer->newPage();
        BeginRasterPage();
        return;
    }
    job_->printer->newPage();
}

// job_ is cleared first, so the job is over whatever follows; a failed queue job takes its unsent
// spool with it.
bool SystemPrinter::EndDoc() {
    if (!job_) return false;
    std::unique_ptr<Job> job = std::move(job_);
    // A file job's pages stay in the output file's painter.
    if (!job->spool) return true; // the file goes on; EndOutputFile finishes it
    if (job->raster) {
        // FlushRasterPage reads job_, so the job is put back for the call.
        job_ = std::move(job);
        const bool flushed = FlushRasterPage();
        job = std::move(job_);
        if (!flushed) {
            job->ownPainter->end();
            return false;
        }
    }
    const bool written =
        job->ownPainter->end() && job->ownPrinter->printerState() != QPrinter::Error;
    if (!written) return false;
    // Its result is ignored: the spool is sent whether or not the font names were rewritten.
    TagSubsetFonts(job->spool->fileName());
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : job->options)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    // The queue's own name, without an instance part.
    const QByteArray queue = job->queue.section(QLatin1Char('/'), 0, 0).toUtf8();
    const int id =
        cupsPrintFile(queue.constData(), QFile::encodeName(job->spool->fileName()).constData(),
                      job->title.toUtf8().constData(), count, options);
    cupsFreeOptions(count, options);
    // Only a positive CUPS job id counts as sent and is kept in lastJobId_.
    if (id <= 0) return false;
    lastJobId_ = id;
    return true;
}

// A file job is only dropped here; its pages already painted stay in the output file.
void SystemPrinter::AbortDoc() {
    if (!job_) return;
    std::unique_ptr<Job> job = std::move(job_);
    // The spool goes with the job, unsent; a file's pages go with the file.
    if (job->pagePainter && job->pagePainter->isActive()) job->pagePainter->end();
    if (job->ownPainter) job->ownPainter->end();
}

// For a raster job this is the painter of the current page picture.
QPainter* SystemPrinter::Painter() {
    return job_ ? job_->painter : nullptr;
}

// Jobs use one resolution for both axes, so both getters return it.
int SystemPrinter::JobDpiX() const {
    return job_ ? job_->dpi : 0;
}

int SystemPrinter::JobDpiY() const {
    return job_ ? job_->dpi : 0;
}

// Refused while a job or another output file is open; the name is reserved in the target's
// directory, which keeps the final rename within one file system.
bool SystemPrinter::BeginOutputFile(const QString& fileName) {
    if (job_ || output_ || fileName.isEmpty()) return false;
    const QFileInfo target(fileName);
    if (target.isDir()) return false;
    // A name beside the target, reserved now, written by the PDF engine later.
    QTemporaryFile reserve(target.absolutePath() + QLatin1Char('/') + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    // The reserved file must outlive this object, as the PDF engine writes to that name later.
    reserve.setAutoRemove(false);
    if (!reserve.open()) return false;
    auto out = std::make_unique<Output>();
    out->calibration = outputCalibration_;
    out->target = target.absoluteFilePath();
    out->temp = reserve.fileName();
    reserve.close();
    output_ = std::move(out);
    return true;
}

// Any open job is aborted first; a file no job ever started has no pages, so its reserved name is
// removed and the call succeeds.
bool SystemPrinter::EndOutputFile() {
    if (!output_) return false;
    AbortDoc();
    std::unique_ptr<Output> out = std::move(output_);
    outputCalibration_ = {};
    if (!out->painter.isActive()) {
        QFile::remove(out->temp);
        return true;
    }
    const bool written = out->painter.end() && out->printer.printerState() != QPrinter::Error;
    const std::filesystem::path temp = QFile::encodeName(out->temp).toStdString();
    const std::filesystem::path target = QFile::encodeName(out->target).toStdString();
    std::error_code error;
    if (written) {
        TagSubsetFonts(out->temp);
        // The reserved name was private to us; the document is the user's.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        std::filesystem::permissions(temp, static_cast<std::filesystem::perms>(0666 & ~mask),
                                     error);
        // The rename runs only after the permissions were set; any failure removes the written
        // file.
        if (!error) std::filesystem::rename(temp, target, error);
    }
    if (!written || error) {
        QFile::remove(out->temp);
        return false;
    }
    return true;
}

// The painter is ended before its file is removed, so nothing is written after the removal.
void SystemPrinter::AbortOutputFile() {
    if (!output_) return;
    AbortDoc();
    std::unique_ptr<Output> out = std::move(output_);
    outputCalibration_ = {};
    if (out->painter.isActive()) out->painter.end();
    QFile::remove(out->temp);
}

SystemPrinter& Printer() {
    // Not a static object: one destroyed at exit before the application
    // object would be freed a second time by the post routine.
    static SystemPrinter* printer = nullptr;
    if (!printer) {
        printer = new SystemPrinter;
        // The print devices belong to Qt's printing plugin: let them go
        // while Qt is still there.
        if (QCoreApplication::instance())
            qAddPostRoutine([] {
                delete printer;
                printer = nullptr;
            });
    }
    return *printer;
}

// An empty state means an id of zero or less, or a job not found among the queue's jobs of every
// state.
QString JobState(const QString& queue, int jobId) {
    if (jobId <= 0) return {};
    cups_job_t* jobs = nullptr;
    const QByteArray name = queue.toUtf8();
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ALL);
    QString state;
    for (int i = 0; i < n; ++i) {
        if (jobs[i].id != jobId) continue;
        switch (jobs[i].state) {
        case IPP_JSTATE_PENDING:
            state = QStringLiteral("pending");
            break;
        case IPP_JSTATE_HELD:
            state = QStringLiteral("held");
            break;
        case IPP_JSTATE_PROCESSING:
            state = QStringLiteral("processing");
            break;
        case IPP_JSTATE_STOPPED:
            state = QStringLiteral("stopped");
            break;
        case IPP_JSTATE_CANCELED:
            state = QStringLiteral("canceled");
            break;
        case IPP_JSTATE_ABORTED:
            state = QStringLiteral("aborted");
            break;
        case IPP_JSTATE_COMPLETED:
            state = QStringLiteral("completed");
            break;
        }
    }
    cupsFreeJobs(n, jobs);
    return state;
}

// Only these three states are final; an empty or other state counts as not finished.
bool IsFinalJobState(const QString& state) {
    return state == QLatin1String("canceled") || state == QLatin1String("aborted") ||
           state == QLatin1String("completed");
}

} // namespace print
