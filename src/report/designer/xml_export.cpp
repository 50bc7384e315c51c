/*
 * Writes a report as a TfrxReport XML template. The root element's attributes carry a script built
 * from page and object scripts, a hex-written binary block of data sets and variables, and the
 * report's info, followed by one page element per page. Pages are written before the script,
 * because only objects that produced an element get a procedure. Fields and data sets are resolved
 * through the dictionary hook and the report's owning component container, giving
 * container-qualified names. The document is built in memory and written in one call.
 */
#include "report/designer/xml_export.h"

#include "platform/db/ado_query.h"
#include "platform/rtl/stream.h"
#include "platform/rtl/sysutils.h"
#include "report/core/process_state.h"
#include "report/engine/component_registry.h"
#include "report/engine/dataset.h"
#include "report/engine/db_dataset.h"
#include "report/model/object_registry.h"
#include "report/model/report.h"
#include "report/model/xml_writer.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

// Script lines are joined with CR LF.
constexpr const char* kLineEnd = "\r\n";

// Report units to the millimetres the form measures pages in.
int64_t Millimetres(int units) {
    constexpr double kUnitsPerMillimetre = 3.77953;
    constexpr double kPageScale = 1.0477419354838709677;
    // For example, 378 units: 378 / 3.77953 ≈ 100.01, times kPageScale ≈ 104.79, rounded to 105.
    return rtl::Round(units / kUnitsPerMillimetre * kPageScale);
}

std::string PageExportName(int index) {
    // Page numbers start at 1: index 0 gives "Page1". The same name serves the page element and
    // its procedure.
    return "Page" + std::to_string(index + 1);
}

// ---- Fields and data sets --------------------------------------------------

// The database field a "DataSet.Field" text names. Text that only has a
// period in it ("[Qty] * 1.5", "a.b") names no component, which the look-up
// reports as missing: such text is simply no field.
bool ResolveField(const std::string& text, db::TADOQuery*& dataSet, std::string& field) {
    const auto& find = frDictionaryHooks().FindDataField;
    // With no hook installed, no text is a field.
    if (!find) return false;
    // The data set is reset, so success needs both a true result and a data set from the hook.
    dataSet = nullptr;
    try {
        return find(text, dataSet, field) && dataSet;
    } catch (const EClassNotFound&) {
        return false;
    }
}

// The container listing a database data set, and its name there.
std::optional<TfrXmlFieldRef> FieldOfDataSet(db::TADOQuery* dataSet, const std::string& field) {
    // The data set is searched among its owner's components. For example, owner "Data", component
    // "Orders" and field "Qty" give {"Data.Orders", "Qty"}.
    const TfrComponentObject object = dataSet;
    const TfrComponentContainer* owner = OwnerOf(object);
    if (!owner) return std::nullopt;
    for (const TfrComponent& c : owner->Components())
        if (c.Object == object) return TfrXmlFieldRef{owner->Name() + "." + c.Name, field};
    return std::nullopt;
}

std::optional<TfrXmlFieldRef> FindField(const std::string& text) {
    db::TADOQuery* dataSet = nullptr;
    std::string field;
    if (!ResolveField(text, dataSet, field)) return std::nullopt;
    return FieldOfDataSet(dataSet, field);
}

// The report data set a data band's source names, by its component name.
std::optional<std::string> ReportDataSetName(const TfrComponentContainer* owner,
                                             const std::string& source) {
    const TfrComponent* component = FindComponentByPath(owner, source);
    if (!component) return std::nullopt; // a record count, or nothing
    // A component that is no report data set throws EInvalidCast, which aborts the whole export.
    if (!std::holds_alternative<TfrDataset*>(component->Object)) throw EInvalidCast();
    return component->Name;
}

// A variable holding a field of a data set that one of the owner's report
// data sets walks is written as that report data set's field.
std::string VariableValue(const TfrComponentContainer* owner, const std::string& value) {
    db::TADOQuery* dataSet = nullptr;
    std::string field;
    // Without an owner, or when the value is no field, the value is written as it stands.
    if (!owner || !ResolveField(value, dataSet, field)) return value;
    for (const TfrComponent& c : owner->Components()) {
        const auto* reportDataSet = std::get_if<TfrDataset*>(&c.Object);
        const auto* walker = reportDataSet ? dynamic_cast<TfrDBDataSet*>(*reportDataSet) : nullptr;
        // For example, "Orders.Qty", walked by report data set "Lines", becomes <Lines."Qty">.
        if (walker && walker->FindDataSet() == dataSet) return "<" + c.Name + ".\"" + field + "\">";
    }
    return value;
}

// ---- The data block ----------------------------------------------------------

// The framework's binary component-stream form of the report's data sets
// and variables.
class ComponentStream {
public:
    void Name(const std::string& name) {
        // A name is one length byte followed by its bytes.
        bytes_ += static_cast<char>(name.size());
        bytes_ += name;
    }
    void Text(const std::string& text) {
        constexpr std::size_t kShortTextMax = 255;
        // Up to 255 bytes take a one-byte length; longer text takes four length bytes, low byte
        // first. For example, 300 bytes are written as 2C 01 00 00.
        if (text.size() <= kShortTextMax) {
            Byte(kString);
            bytes_ += static_cast<char>(text.size());
        } else {
            Byte(kLongString);
            const auto size = static_cast<uint32_t>(text.size());
            for (int shift = 0; shift < 32; shift += 8)
                bytes_ += static_cast<char>((size >> shift) & 0xFF);
        }
        bytes_ += text;
    }
    void ListStart() { Byte(kList); }
    void ListEnd() { Byte(kEndOfList); }
    void Nil() { Byte(kNil); }
    void CollectionStart() { Byte(kCollection); }
    const std::string& Bytes() const { return bytes_; }

private:
    static constexpr uint8_t kEndOfList = 0;
    static constexpr uint8_t kList = 1;
    static constexpr uint8_t kString = 6;
    static constexpr uint8_t kLongString = 12;
    static constexpr uint8_t kNil = 13;
    static constexpr uint8_t kCollection = 14;

    void Byte(uint8_t b) { bytes_ += static_cast<char>(b); }

    std::string bytes_;
};

// The block holds two collections, "Datasets" and "Variables", each closed by an end-of-list byte.
// Each data set item has a nil DataSet and its name; each variable item has its name and value.
// With no owner, the data set collection is still written, empty.
std::string DataBlock(const TfrReport& report, const TfrComponentContainer* owner) {
    ComponentStream block;
    block.Name("Datasets");
    block.CollectionStart();
    if (owner) {
        for (const TfrComponent& c : owner->Components()) {
            if (!std::holds_alternative<TfrDataset*>(c.Object)) continue;
            block.ListStart();
            block.Name("DataSet");
            block.Nil();
            block.Name("DataSetName");
            block.Text(c.Name);
            block.ListEnd();
        }
    }
    block.ListEnd();
    block.Name("Variables");
    block.CollectionStart();
    const TfrVariables& variables = report.Dictionary->Variables;
    for (int i = 0; i < variables.Count(); ++i) {
        block.ListStart();
        block.Name("Name");
        block.Text(variables.Name(i));
        block.Name("Value");
        block.Text(VariableValue(owner, variables.Value(i).AsString()));
        block.ListEnd();
    }
    block.ListEnd();
    return block.Bytes();
}

// ---- Script ------------------------------------------------------------------

bool IsKeywordLine(const std::string& line, const char* keyword) {
    // A line matches when, trimmed, it equals the keyword under SameText.
    return rtl::SameText(rtl::Trim(line), keyword);
}

// One procedure for a page's or an object's script, run before it prints.
void AddProcedure(std::vector<std::string>& text, const std::string& name,
                  const rtl::TStringList& script) {
    const int count = script.Count();
    // An empty script gets no procedure. The page's event attribute is likewise written only when
    // its script has lines.
    if (count == 0) return;
    text.push_back("procedure " + name + "OnBeforePrint(Sender: TfrxComponent);");
    text.push_back("begin");
    text.push_back("  with " + name + ", Engine do");
    text.push_back("  begin");
    int last = count - 1;
    while (last > 0 && rtl::Trim(script[last]).empty()) --last;
    // For example, "begin / x := 1; / end" gives the body "x := 1;", then "  end" closing the with
    // block, then "end;" closing the procedure.
    if (last > 0 && IsKeywordLine(script[0], "begin") && IsKeywordLine(script[last], "end")) {
        // A script that is one block of its own: its end closes the procedure.
        for (int i = 1; i < last; ++i) text.push_back(script[i]);
        text.push_back("  end");
        text.push_back(script[last] + ";");
    } else {
        // Anything else (a trailing comment, "end;") is wrapped whole, so
        // the procedure stays balanced.
        for (int i = 0; i < count; ++i) text.push_back(script[i]);
        text.push_back("  end");
        text.push_back("end;");
    }
    text.push_back("");
}

// ---- Pages -------------------------------------------------------------------

struct WrittenPage {
    std::string Xml;
    // The objects that have an element, in page order: only they get procedures.
    std::vector<const TfrView*> Exported;
};

// Objects are written into a writer of their own first, to learn which ones produced XML and
// whether the page has any.
WrittenPage WritePage(TfrPage& page, int index, const TfrComponentContainer* owner) {
    const std::string name = PageExportName(index);
    const bool dialog = page.PageType == ptDialog;
    const char* element = dialog ? "TfrxDialogPage" : "TfrxReportPage";

    TfrXmlWriter objects;
    // Computed, never written into the objects: a failure halfway leaves
    // the template as it was.
    objects.LeftOffset = dialog ? 0 : page.LeftLimit();
    objects.FindField = FindField;
    objects.ReportDataSetName = [owner](const std::string& source) {
        return ReportDataSetName(owner, source);
    };
    WrittenPage written;
    for (const auto& view : page.Objects) {
        const std::size_t before = objects.Size();
        view->WriteXml(objects);
        // A view counts as exported only when its WriteXml added text.
        if (objects.Size() != before) written.Exported.push_back(view.get());
    }

    TfrXmlWriter xml;
    xml.OpenElement(element);
    xml.AttrText("Name", name);
    const bool hasScript = page.PageScript.Count() > 0;
    if (dialog) {
        xml.AttrInt("Height", page.Height);
        xml.AttrInt("Left", page.Left);
        xml.AttrInt("Top", page.Top);
        xml.AttrInt("Width", page.Width);
        xml.AttrInt("BorderStyle", page.BorderStyle);
        xml.AttrText("Caption", page.Caption);
        xml.AttrInt("Color", static_cast<int32_t>(page.Color));
        xml.AttrInt("Position", page.Position);
        if (hasScript) xml.AttrText("OnActivate", name + "OnBeforePrint");
    } else {
        const PrinterPageInfo& info = page.PrinterInfo;
        // An Orientation of 0 is portrait; any other value is landscape.
        xml.AttrText("Orientation", page.Orientation == 0 ? "poPortrait" : "poLandscape");
        xml.AttrInt("PaperWidth", Millimetres(info.PageWidth));
        xml.AttrInt("PaperHeight", Millimetres(info.PageHeight));
        xml.AttrInt("PaperSize", page.PaperSize);
        xml.AttrInt("LeftMargin", Millimetres(page.LeftLimit()));
        // The right and bottom margins are the distances from the limits to the paper's edges.
        xml.AttrInt("RightMargin", Millimetres(info.PageWidth - page.RightLimit()));
        xml.AttrInt("TopMargin", Millimetres(page.TopLimit()));
        xml.AttrInt("BottomMargin", Millimetres(info.PageHeight - page.BottomLimit()));
        xml.AttrInt("Columns", page.Columns);
        xml.AttrInt("ColumnWidth", page.ColumnWidth);
        if (page.PrintToPrevPage) xml.AttrText("PrintOnPreviousPage", "True");
        if (hasScript) xml.AttrText("OnBeforePrint", name + "OnBeforePrint");
    }
    if (objects.Size() == 0) {
        // A page with no exported objects is written as a self-closing element.
        xml.CloseEmptyElement();
    } else {
        xml.EndStartTag();
        xml.Raw(objects.Text());
        xml.CloseElement(element);
    }
    written.Xml = xml.Text();
    return written;
}

} // namespace

void WriteXmlTemplate(TfrReport& report, rtl::TStream& stream) {
    // The owner may be null; DataBlock and VariableValue then write no data sets and no field
    // mapping.
    const TfrComponentContainer* owner = ReportOwner();

    // Pages first: the script names only the objects that have an element.
    std::vector<std::string> script;
    std::string pages;
    for (int i = 0; i < report.Pages->Count(); ++i) {
        TfrPage& page = report.Pages->Items(i);
        const WrittenPage written = WritePage(page, i, owner);
        // A page's procedure comes before those of its objects, in page order.
        AddProcedure(script, PageExportName(i), page.PageScript);
        for (const TfrView* view : written.Exported)
            AddProcedure(script, view->Name, view->BeforePrintScript);
        pages += written.Xml;
    }
    // The script ends with an empty main block.
    script.push_back("begin");
    script.push_back("");
    script.push_back("end.");
    std::string scriptText;
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (i > 0) scriptText += kLineEnd;
        scriptText += script[i];
    }

    // The password as the form keeps it: every code lowered by 10.
    std::string password = report.InfoPassword;
    for (char& c : password) c = static_cast<char>(static_cast<unsigned char>(c) - 10);

    TfrXmlWriter xml;
    xml.Raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    xml.LineEnd();
    xml.OpenElement("TfrxReport");
    xml.AttrText("ScriptLanguage", "PascalScript");
    xml.AttrText("ScriptText.text", scriptText);
    // The binary data block is written as hex text.
    xml.AttrHex("Propdata", DataBlock(report, owner));
    xml.AttrText("ReportOptions.Name", report.InfoName);
    xml.AttrText("ReportOptions.Author", report.InfoAuthor);
    xml.AttrText("ReportOptions.Description.text", report.InfoComment);
    xml.AttrReal("ReportOptions.CreateDate", report.InfoCreated);
    xml.AttrReal("ReportOptions.LastChange", report.InfoChanged);
    xml.AttrText("ReportOptions.VersionMajor", report.InfoVersionMajor);
    xml.AttrText("ReportOptions.VersionMinor", report.InfoVersionMinor);
    xml.AttrText("ReportOptions.VersionRelease", report.InfoVersionRelease);
    xml.AttrText("ReportOptions.VersionBuild", report.InfoVersionBuild);
    xml.AttrText("ReportOptions.Password", password);
    xml.EndStartTag();
    xml.Raw(pages);
    xml.CloseElement("TfrxReport");
    // Since the document is built in memory, an exception thrown before this point leaves the
    // stream untouched.
    stream.WriteBytes(xml.Text());
}

std::string ExportXmlTemplate(TfrReport& report, const std::string& fileName) {
    // Returns an empty string on success, or the message of an EfrError; other exceptions pass
    // through.
    try {
        report.ExportXmlTemplateFile(fileName);
        return {};
    } catch (const EfrError& e) {
        return e.what();
    }
}
