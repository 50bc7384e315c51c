/*
 * Carries a report template between files, streams and the owning form's stored property, and
 * decides what a failed or protected load leaves behind. LoadTemplateStream reads the version
 * byte, ReadTemplateParts reads the pages and then the information block, and only afterwards is a
 * file template's password checked; SaveTemplateStream writes the same parts in the same order.
 * SetCurReport makes a report the process-wide current one and installs lookups that resolve
 * through CurReport() on each call.
 */
#include "report/model/report.h"
#include "report/model/stream_versions.h"

#include "platform/rtl/errors.h"
#include "platform/rtl/scoped_restore.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/model/object_registry.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

constexpr uint8_t kEndMarker = 252;
constexpr uint8_t kGeneratorVersion = 88;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

// Two digits per byte, high nibble first: byte 0xA5 gives c >> 4 = 10 ('A') and c & 15 = 5 ('5'),
// so "A5".
std::string frPasswordToHex(const std::string& password) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(password.size() * 2);
    for (unsigned char c : password) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    return hex;
}

// The inverse of frPasswordToHex, in either case: "a5" gives 10 * 16 + 5 = 165; odd length or any
// non-hex digit raises EReadError.
std::string frPasswordFromHex(const std::string& hex) {
    if (hex.size() % 2 != 0) throw rtl::EReadError("Password of odd length");
    std::string password;
    password.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]);
        const int lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) throw rtl::EReadError("Password is not hexadecimal");
        password += static_cast<char>(hi * 16 + lo);
    }
    return password;
}

void SetCurReport(TfrReport* report) {
    frSetCurrentReportPointer(report);
    TfrReportLookups& s = frReportLookups();
    if (!report) {
        s.FindObject = nullptr;
        s.FindPage = nullptr;
        s.FireBeforePrint = nullptr;
        return;
    }
    // The lambdas capture nothing and ask CurReport() on every call, so they never hold a report
    // that has been replaced; pages count from 1, so page 1 is Items(0), and 0 or anything past
    // Count() gives null.
    s.FindObject = [](const std::string& name) -> TfrView* {
        return CurReport() ? CurReport()->FindObject(name) : nullptr;
    };
    s.FindPage = [](int pageNumber) -> TfrObject* {
        TfrReport* r = CurReport();
        if (!r || pageNumber < 1 || pageNumber > r->Pages->Count()) return nullptr;
        return &r->Pages->Items(pageNumber - 1);
    };
    s.FireBeforePrint = [](rtl::TStringList& memo, TfrView& view) {
        if (CurReport()) CurReport()->FireBeforePrint(memo, view);
    };
}

TfrReport::TfrReport()
    : Pages(std::make_unique<TfrPages>(*this)), PreparedPages(frNewPreparedPages(*this)),
      Dictionary(std::make_unique<TfrDataDictionary>()) {
    ClearInfo();
}

TfrReport::~TfrReport() {
    // Only the current report unhooks itself, so the lookups cannot reach a destroyed report while
    // another current report keeps its own.
    if (CurReport() == this) SetCurReport(nullptr);
}

void TfrReport::ShowError(const std::string& text) {
    if (frGuiHooks().ShowError) frGuiHooks().ShowError(text, LoadResourceString(frsErrorCaption));
}

bool TfrReport::LoadTemplateFile(const std::string& fileName) {
    const QFileInfo info(text::Cp936ToQString(fileName));
    if (!info.exists() || !info.isFile()) return false;
    std::unique_ptr<rtl::TFileStream> stream;
    try {
        stream =
            std::make_unique<rtl::TFileStream>(fileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    } catch (const rtl::EStreamError&) {
        // A file we may not read is as good as absent: nothing changes.
        return false;
    }
    // FormatError and PasswordRejected make FileName untitled, Unsupported leaves it unchanged,
    // and Loaded, Empty and MissingComponents take fileName; the method returns true in every
    // case.
    const TfrLoadResult result = LoadTemplateStream(*stream);
    stream.reset();
    // A template that could not be read is not that file any more: saving
    // must not overwrite it with the empty page.
    if (result == TfrLoadResult::FormatError || result == TfrLoadResult::PasswordRejected)
        FileName = kUntitledFileName;
    else if (result != TfrLoadResult::Unsupported)
        FileName = fileName;
    return true;
}

void TfrReport::SaveTemplateFile(const std::string& fileName) {
    // Made in memory first and put in place whole: a failure half way
    // leaves the old template as it was.
    rtl::TMemoryStream bytes;
    SaveTemplateStream(bytes);
    bytes.SaveToFileSafely(fileName);
}

void TfrReport::ExportXmlTemplateFile(const std::string& fileName) {
    std::string name = fileName;
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    // The extension is cut only when its dot follows the last slash: "out/r.frf" becomes
    // "out/r.fr3", while "v1.2/r" becomes "v1.2/r.fr3".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    name += ".fr3";
    // Complete or not at all: a failed export leaves no partial file, and
    // an older file of that name as it was.
    rtl::TMemoryStream bytes;
    {
        // XmlExport routes SaveTemplateStream to the XML writer; the guard restores the old value
        // when the block ends, also when the writer throws, before any file is written.
        rtl::ScopedRestore<bool> xmlExport(XmlExport, true);
        SaveTemplateStream(bytes);
    }
    bytes.SaveToFileSafely(name);
}

// Leaves exactly one blank page and an empty dictionary; document information is left to the
// caller.
void TfrReport::ResetToEmptyPage() {
    Pages->Clear();
    Dictionary->Clear();
    Pages->Add();
}

TfrLoadResult TfrReport::LoadTemplateStream(rtl::TStream& stream) {
    TfrEngineState& engine = frEngine();
    engine.OutputMode = false;
    ReportPrinter(); // pages measure against it
    // Made current before reading, so lookups made while the pages load find this report.
    SetCurReport(this);
    if (stream.Remaining() <= 0) return TfrLoadResult::Empty;

    const int64_t start = stream.Position();
    int version = stream.ReadByte();
    // A first byte below the oldest version means there is no version byte; the position returns
    // to where reading began, not to 0, so a template inside a larger stream reads from its own
    // start.
    if (version < frStreamVersionOldest) {
        // No version byte: the oldest layout starts right away.
        version = frStreamVersionOldest;
        stream.SetPosition(start);
    }
    if (version > frStreamVersionCurrent) {
        ShowError(LoadResourceString(frsUnsupportedFormat));
        return TfrLoadResult::Unsupported;
    }
    // Set before ReadTemplateParts, which reads at the engine's current version.
    engine.Version = version;
    engine.LoadError = false;
    engine.LoadErrorMessage.clear();

    std::string missing;
    const TfrLoadResult body = ReadTemplateParts(stream, true, {}, missing);
    if (body != TfrLoadResult::Loaded && body != TfrLoadResult::MissingComponents) return body;

    // A template kept in memory (the form's own copy) is trusted as it is. A
    // template from a file asks first, also when parts of it could not be
    // made: a refused password loads nothing and names nothing.
    if (InfoProtected != 0 && !dynamic_cast<rtl::TMemoryStream*>(&stream)) {
        std::string typed;
        // With no AskPassword hook installed, confirmed is false and a protected file is refused.
        const bool confirmed = frGuiHooks().AskPassword && frGuiHooks().AskPassword(typed);
        if (!confirmed || typed != InfoPassword) {
            ClearInfo();
            FileName = kUntitledFileName;
            ResetToEmptyPage();
            return TfrLoadResult::PasswordRejected;
        }
    }
    // The missing-classes message waits until the password is accepted, so a refused template
    // names nothing.
    if (body == TfrLoadResult::MissingComponents) ShowError(NonPluggedComponentsMessage(missing));
    return body;
}

// Unlike LoadTemplateStream, this reads no version byte, leaves the engine version and the current
// report as they are and asks for no password.
TfrLoadResult TfrReport::ReadTemplateBody(rtl::TStream& stream, bool withInfo,
                                          const std::function<void(rtl::TStream&)>& header) {
    std::string missing;
    const TfrLoadResult result = ReadTemplateParts(stream, withInfo, header, missing);
    if (result == TfrLoadResult::MissingComponents) ShowError(NonPluggedComponentsMessage(missing));
    return result;
}

TfrLoadResult TfrReport::ReadTemplateParts(rtl::TStream& stream, bool withInfo,
                                           const std::function<void(rtl::TStream&)>& header,
                                           std::string& missing) {
    try {
        if (header) header(stream);
        try {
            // An unknown class ends the pages part early; its message is kept and reading moves on
            // to the information block.
            Pages->LoadFromStream(stream);
        } catch (const EClassNotFound& e) {
            missing = e.what();
        }
        if (withInfo && stream.Remaining() > 0) {
            try {
                // Read also after unknown classes: it says whether to ask for a password.
                ReadInfo(stream);
            } catch (const rtl::EStreamError&) {
                // After records that could not be skipped the rest may be
                // anything: such a template loads as before, without its
                // information. Otherwise the file is unreadable.
                if (missing.empty()) throw;
                ClearInfo();
            }
        } else {
            // Without an information block (not asked for, or nothing left), the old document
            // information is cleared rather than kept.
            ClearInfo();
        }
    } catch (const rtl::EStreamError&) {
        // Stream and format failures only: anything else (no memory, a
        // missing engine part) is not the file's fault and propagates.
        ShowError(LoadResourceString(frsUnsupportedFormat));
        // Whatever the pages part had already loaded is replaced by one blank page.
        ResetToEmptyPage();
        return TfrLoadResult::FormatError;
    }
    return missing.empty() ? TfrLoadResult::Loaded : TfrLoadResult::MissingComponents;
}

void TfrReport::SaveTemplateStream(rtl::TStream& stream) {
    SetCurReport(this);
    if (XmlExport) {
        if (!DesignerEditorHooks().WriteXmlTemplate)
            throw EfrError("No XML template writer is installed");
        DesignerEditorHooks().WriteXmlTemplate(*this, stream);
        return;
    }
    // The layout is the version byte, the pages, an end marker and the information block; anything
    // reading the engine version during the save sees the version being written.
    frEngine().Version = frStreamVersionCurrent;
    stream.WriteByte(frStreamVersionCurrent);
    Pages->SaveToStream(stream);
    stream.WriteByte(kEndMarker);
    // Stamped on the report itself, so the generator version and change time stay updated after
    // the save as well as in the file.
    GeneratorVersion = kGeneratorVersion;
    InfoChanged = frNow();
    WriteInfo(stream);
}

// The order must match WriteInfo exactly, since nothing in the block names its fields.
void TfrReport::ReadInfo(rtl::TStream& stream) {
    InfoComment = rtl::frReadWordString(stream);
    InfoName = rtl::frReadWordString(stream);
    InfoAuthor = rtl::frReadWordString(stream);
    InfoVersionMajor = rtl::frReadWordString(stream);
    InfoVersionMinor = rtl::frReadWordString(stream);
    InfoVersionRelease = rtl::frReadWordString(stream);
    InfoVersionBuild = rtl::frReadWordString(stream);
    InfoPassword = frPasswordFromHex(rtl::frReadWordString(stream));
    GeneratorVersion = stream.ReadByte();
    InfoProtected = stream.ReadByte();
    InfoCreated = stream.ReadDouble();
    InfoChanged = stream.ReadDouble();
}

void TfrReport::WriteInfo(rtl::TStream& stream) {
    rtl::frWriteWordString(stream, InfoComment);
    rtl::frWriteWordString(stream, InfoName);
    rtl::frWriteWordString(stream, InfoAuthor);
    rtl::frWriteWordString(stream, InfoVersionMajor);
    rtl::frWriteWordString(stream, InfoVersionMinor);
    rtl::frWriteWordString(stream, InfoVersionRelease);
    rtl::frWriteWordString(stream, InfoVersionBuild);
    rtl::frWriteWordString(stream, frPasswordToHex(InfoPassword));
    stream.WriteByte(GeneratorVersion);
    stream.WriteByte(InfoProtected);
    stream.WriteDouble(InfoCreated);
    stream.WriteDouble(InfoChanged);
}

// Unlike ResetToEmptyPage, this leaves no page at all and also calls the ClearExtension hook when
// one is installed.
void TfrReport::ClearTemplate() {
    Pages->Clear();
    Dictionary->Clear();
    if (frEngineHooks().ClearExtension) frEngineHooks().ClearExtension();
    DoublePass = false;
    ClearInfo();
}

void TfrReport::ClearInfo() {
    InfoComment.clear();
    InfoName.clear();
    InfoAuthor.clear();
    InfoVersionMajor.clear();
    InfoVersionMinor.clear();
    InfoVersionRelease.clear();
    InfoVersionBuild.clear();
    InfoPassword.clear();
    // A cleared template counts as created and changed now.
    InfoCreated = InfoChanged = frNow();
    InfoProtected = 0;
    GeneratorVersion = kGeneratorVersion;
}

void TfrReport::SelectReportPrinter(const std::string& printerName) {
    if (!KeepCurrentPrinter) {
        TfrPrinter& printer = ReportPrinter();
        const int index = printer.PrinterNames.IndexOf(printerName);
        if (index >= 0) {
            try {
                printer.SelectPrinter(index);
            } catch (const EfrError&) {
                // A printer that went away keeps the current one.
            }
        }
    }
    // Stored even when KeepCurrentPrinter is set or the name is unknown, so the name is written
    // back with the template.
    StoredPrinterName = printerName;
}

bool TfrReport::ChangePrinter(int oldIndex, int newIndex) {
    TfrPrinter& printer = ReportPrinter();
    // reapply records the now-current printer's name, sets PaperSize to -1 and re-applies each
    // page's own paper settings; an EfrError thrown in it also leads into the fallback below.
    auto reapply = [this, &printer] {
        StoredPrinterName = printer.PrinterNames[printer.PrinterIndex];
        printer.PaperSize = -1;
        for (int i = 0; i < Pages->Count(); ++i) {
            TfrPage& p = Pages->Items(i);
            p.ChangePaper(p.PaperSize, p.PaperWidth, p.PaperHeight, p.PaperBin, p.Orientation);
        }
    };
    try {
        printer.SelectPrinter(newIndex);
        reapply();
        return true;
    } catch (const EfrError&) {
        // The printer or its papers refused: the operator hears of it and
        // the previous printer comes back.
        if (frGuiHooks().ShowError)
            frGuiHooks().ShowError(LoadResourceString(frsPrinterError),
                                   LoadResourceString(frsErrorCaption));
        try {
            printer.SelectPrinter(oldIndex);
        } catch (const EfrError&) {
            // Gone as well: the virtual printer is always there.
            printer.SelectPrinter(printer.VirtualPrinterIndex);
        }
        reapply();
        return false;
    }
}

// The first match in page order wins, so a name used on two pages finds the earlier page's object.
TfrView* TfrReport::FindObject(const std::string& name) const {
    for (int i = 0; i < Pages->Count(); ++i)
        if (TfrView* v = Pages->Items(i).FindObject(name)) return v;
    return nullptr;
}

void TfrReport::FireBeforePrint(rtl::TStringList& memo, TfrView& view) {
    TfrBlobData field;
    // The bound field is loaded before OnBeforePrint, so the handler sees the view with its field
    // data in place.
    if (frEngineHooks().ReadBoundBlob && frEngineHooks().ReadBoundBlob(view, field))
        view.LoadFromBlob(field);
    if (OnBeforePrint) OnBeforePrint(memo, view);
}

void TfrReport::ReportProgress(int n) {
    if (OnProgress) {
        // A handler replaces the built-in behaviour: no progress text is set and no messages are
        // processed.
        OnProgress(n);
        return;
    }
    if (ShowProgress && frGuiHooks().SetProgressText) {
        // With base text "Page" and n = 3 this gives "Page 3"; in the final of two passes, or
        // during an export, with TotalPages = 10 the frsProgressOf text and "10" follow.
        std::string text = ProgressBaseText + " " + std::to_string(n);
        if ((DoublePass && FinalPass) || ExportFilterActive)
            text += " " + LoadResourceString(frsProgressOf) + " " + std::to_string(TotalPages);
        frGuiHooks().SetProgressText(text);
    }
    if (frGuiHooks().ProcessMessages) frGuiHooks().ProcessMessages();
}

void TfrReport::WriteReportForm(rtl::TStream& stream) {
    // The version word is always written; the length and bytes of the template follow only with
    // StoreInDFM, and ReadReportForm reads them back only under the same setting.
    stream.WriteInt32(frStreamVersionCurrent);
    if (!StoreInDFM) return;
    rtl::TMemoryStream tmpl;
    SaveTemplateStream(tmpl);
    stream.WriteInt32(static_cast<int32_t>(tmpl.Size()));
    stream.WriteBytes(tmpl.Bytes());
}

void TfrReport::ReadReportForm(rtl::TStream& stream) {
    stream.ReadInt32(); // the format version; every stored copy reads the same way
    if (!StoreInDFM) return;
    const int32_t length = stream.ReadInt32();
    // The length is checked against what the stream holds before any bytes are read.
    if (length < 0 || length > stream.Remaining())
        throw rtl::EReadError("Stored template longer than its property");
    // The bytes are kept unparsed here; Loaded reads them once the form has finished loading.
    formStream_ = std::make_unique<rtl::TMemoryStream>();
    formStream_->WriteBytes(stream.ReadBytes(length));
    formStream_->SetPosition(0);
}

void TfrReport::Loaded() {
    if (!formStream_) return;
    // Moving the buffer out clears formStream_, so a second call finds nothing and the template is
    // read only once.
    std::unique_ptr<rtl::TMemoryStream> buffer = std::move(formStream_);
    LoadTemplateStream(*buffer);
}

void TfrReport::PreviewPreparedReport() {
    if (const auto& preview = frGuiHooks().ShowPreparedReport) preview(*this);
}

int TfrReport::OpenDesigner() {
    SelectReportPrinter(StoredPrinterName);
    // The designer always opens on at least one page.
    if (Pages->Count() == 0) Pages->Add();
    SetCurReport(this);
    if (!DesignerEditorHooks().ShowDesigner) return 2;
    return DesignerEditorHooks().ShowDesigner(*this);
}
