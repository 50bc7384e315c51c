// The XML form of templates (".fr3"): every file passes a strict outside
// parser (xmllint) and is then read back element by element.

#include "platform/db/db_test_util.h"

#include "platform/rtl/locale.h"
#include "platform/rtl/stream.h"
#include "platform/text/cp936.h"
#include "report/barcode/barcode_view.h"
#include "report/core/process_state.h"
#include "report/designer/designer.h"
#include "report/designer/xml_export.h"
#include "report/engine/component_registry.h"
#include "report/engine/db_dataset.h"
#include "report/engine/expression_evaluator.h"
#include "report/model/band_view.h"
#include "report/model/line_view.h"
#include "report/model/memo_view.h"
#include "report/model/picture_view.h"
#include "report/model/report.h"
#include "report/model/sub_report_view.h"
#include "report/printer/printer.h"

#include "report/corpus_replay.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <map>
#include <memory>
#include <string>
#include <vector>

using text::L;

// Readable failure messages.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// ---- Reading the files back --------------------------------------------------

struct XmlElement {
    // The element's tag; its Name attribute, which Find and Named search, is kept in Attributes.
    QString Name;
    std::map<QString, QString> Attributes;
    // Index into XmlDocument::Elements of the enclosing element, or -1 for the root.
    int Parent = -1;
};

// Elements are in document order, so the root comes first and every parent comes before its
// children.
struct XmlDocument {
    std::vector<XmlElement> Elements;
    // Error stays empty unless the reader reported one.
    QString Version, Encoding, Error;

    // The element of that kind with that Name attribute; null when absent.
    const XmlElement* Find(const QString& kind, const QString& name) const {
        // A linear scan that returns the first match in document order, so with duplicate names
        // the earlier element wins.
        for (const XmlElement& e : Elements)
            if (e.Name == kind && Attr(e, "Name") == name) return &e;
        return nullptr;
    }
    // An element by its Name attribute, whatever its kind.
    const XmlElement* Named(const QString& name) const {
        // Unlike Find, any tag matches; the tests give names unique within a file, so the first
        // match is the one meant.
        for (const XmlElement& e : Elements)
            if (Attr(e, "Name") == name) return &e;
        return nullptr;
    }
    // Compares addresses inside Elements, so it returns only direct children, in document order,
    // and needs a pointer into this same document.
    std::vector<const XmlElement*> ChildrenOf(const XmlElement* parent) const {
        std::vector<const XmlElement*> children;
        for (const XmlElement& e : Elements)
            if (e.Parent >= 0 && &Elements[static_cast<std::size_t>(e.Parent)] == parent)
                children.push_back(&e);
        return children;
    }
    // Needs at least one element; Export checks that before its documents are used.
    const XmlElement& Root() const { return Elements.front(); }

    static QString Attr(const XmlElement& e, const char* name) {
        const auto it = e.Attributes.find(QString::fromLatin1(name));
        // An absent attribute reads as an empty string; Has tells absent from empty.
        return it == e.Attributes.end() ? QString() : it->second;
    }
    static bool Has(const XmlElement& e, const char* name) {
        return e.Attributes.count(QString::fromLatin1(name)) > 0;
    }
};

XmlDocument ReadXml(const QByteArray& bytes) {
    XmlDocument doc;
    QXmlStreamReader reader(bytes);
    // Indices of the elements still open; the top one becomes each new element's Parent.
    std::vector<int> open;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            // Taken from the XML declaration, and left empty when the file has none.
            doc.Version = reader.documentVersion().toString();
            doc.Encoding = reader.documentEncoding().toString();
            break;
        case QXmlStreamReader::StartElement: {
            XmlElement e;
            e.Name = reader.name().toString();
            for (const QXmlStreamAttribute& a : reader.attributes())
                e.Attributes[a.name().toString()] = a.value().toString();
            e.Parent = open.empty() ? -1 : open.back();
            doc.Elements.push_back(std::move(e));
            // Pushed after push_back, so the stored index is the new element's own position.
            open.push_back(static_cast<int>(doc.Elements.size()) - 1);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        default:
            break;
        }
    }
    // Malformed input ends the loop with the reader's message in Error; the elements read up to
    // that point stay.
    if (reader.hasError()) doc.Error = reader.errorString();
    return doc;
}

// The strict outside judge: empty when every file is well-formed, else what
// xmllint says.
QString XmllintProblems(const QStringList& files) {
    QProcess lint;
    // With --noout xmllint prints nothing for a good file, so only problems reach standard error.
    lint.start(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout")} + files);
    // waitForFinished also returns false when xmllint cannot be started, and that is reported by
    // the same message.
    if (!lint.waitForFinished(120000)) return QStringLiteral("xmllint did not finish");
    // Only a normal exit with code 0 counts as well-formed; a crash or any other code returns the
    // error text plus the exit code.
    if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0) return {};
    return QString::fromUtf8(lint.readAllStandardError()) + QStringLiteral(" (exit ") +
           QString::number(lint.exitCode()) + QLatin1Char(')');
}

// Model strings hold CP936 bytes; they are converted before being compared with attributes read as
// QString.
QString Q(const std::string& cp936) {
    return text::Cp936ToQString(cp936);
}

// ---- The component-stream data block -------------------------------------------

// Reads the data block as the format describes it: a named collection of
// data sets, then one of variables; each item a list of named values.
struct DataBlock {
    // Each item maps property names to their values, read as text.
    std::vector<std::map<std::string, std::string>> Datasets, Variables;
    std::string Error;
};

DataBlock DecodeDataBlock(const QString& hex) {
    DataBlock block;
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    // The hex must survive a round trip unchanged, so lower-case digits or stray characters are
    // reported; decoding still goes on.
    if (raw.toHex().toUpper() != hex.toLatin1()) block.Error = "not upper-case hexadecimal";
    const std::string bytes = raw.toStdString();
    std::size_t at = 0;
    // Each reader throws when the block ends early, and the try below turns that into Error.
    const auto byte = [&]() -> int {
        if (at >= bytes.size()) throw std::out_of_range("block ends early");
        return static_cast<unsigned char>(bytes[at++]);
    };
    const auto chars = [&](std::size_t n) {
        if (at + n > bytes.size()) throw std::out_of_range("block ends early");
        std::string s = bytes.substr(at, n);
        at += n;
        return s;
    };
    // A name is one length byte followed by that many bytes.
    const auto name = [&] { return chars(static_cast<std::size_t>(byte())); };
    // The kind byte picks the form: 13 reads as "(nil)", 6 as a one-byte length then bytes, 12 as
    // a four-byte length then bytes; any other kind throws.
    const auto value = [&]() -> std::string {
        const int kind = byte();
        if (kind == 13) return "(nil)";
        if (kind == 6) return chars(static_cast<std::size_t>(byte()));
        if (kind == 12) {
            std::size_t n = 0;
            // Lowest byte first: the bytes 2C 01 00 00 give n = 0x12C = 300.
            for (int shift = 0; shift < 32; shift += 8)
                n |= static_cast<std::size_t>(byte()) << shift;
            return chars(n);
        }
        throw std::runtime_error("value kind " + std::to_string(kind));
    };
    const auto collection = [&](const char* expected,
                                std::vector<std::map<std::string, std::string>>& items) {
        // The collection must carry the expected name and then the byte 14, or decoding stops with
        // an error.
        if (name() != expected) throw std::runtime_error(std::string("no ") + expected);
        if (byte() != 14) throw std::runtime_error("no collection");
        // Items follow until a 0 byte, and each must start with the byte 1.
        for (int kind = byte(); kind != 0; kind = byte()) {
            if (kind != 1) throw std::runtime_error("no list start");
            std::map<std::string, std::string> item;
            for (int next = byte(); next != 0; next = byte()) {
                // The byte just read is the length byte of the next property's name, so it is
                // stepped back over before name() reads it; a 0 ends the item.
                --at;
                const std::string property = name();
                item[property] = value();
            }
            items.push_back(item);
        }
    };
    try {
        collection("Datasets", block.Datasets);
        collection("Variables", block.Variables);
        // Anything left after the two collections is reported, so a block must hold exactly
        // Datasets and then Variables.
        if (at != bytes.size()) block.Error = "bytes after the block";
    } catch (const std::exception& e) {
        block.Error = e.what();
    }
    return block;
}

// ---- The fixture -------------------------------------------------------------------

constexpr double kClock = 45000.5;

// A report on the virtual printer owned by the form "frmPrint" with the
// main window's components: ADOQuery1 over a SQLite table, frDBDataSet1
// walking it, and the report; the designer and the expression evaluator
// installed, as at start-up.
class XmlExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        frResetProcessState();
        InitReportPrinter(nullptr);
        // The clock hook makes dates the report writes, such as CreateDate, equal kClock.
        frGuiHooks().Now = [] { return kClock; };
        // Error messages are collected instead of shown; ShippedLabelTemplatesExport expects none.
        frGuiHooks().ShowError = [this](const std::string& text, const std::string&) {
            shown.push_back(text);
        };
        ASSERT_TRUE(dir.isValid());
        const std::string db = dir.path().toStdString() + "/labels.db";
        // A one-row table in a SQLite file in the temporary folder, with a NULL Photo.
        dbtest::MakeSqlite(db, R"sql(
            CREATE TABLE Goods (NUM VARCHAR(20), Title TEXT, Photo BLOB);
            INSERT INTO Goods VALUES ('6901234567892', '可乐', NULL);
        )sql");
        connection.SetConnectionString(dbtest::JetConnectionString(dbtest::G(db)));
        query.SetSQL("select * from [Goods]");
        dataSet.SetDataSet(&query);
        report.Dataset = &dataSet;
        // Components owned by the form "frmPrint" are named in the export with that form's name in
        // front.
        form = std::make_unique<TfrComponentContainer>("frmPrint", TfrContainerKind::Form);
        form->AddComponent("ADOQuery1", &query);
        form->AddComponent("frDBDataSet1", &dataSet);
        form->AddComponent("frReport1", &report);
        SetCurReport(&report);
        InstallExpressionEvaluator();
        InstallDesigner();
        frRegisterBarCodeView();
        // Runs after the clock hook is set, so the report's creation date is kClock.
        report.ClearInfo(); // dated by the test clock
        report.Pages->Add();
    }
    void TearDown() override {
        // The current report is cleared and the form holding pointers to the members is destroyed
        // before those members are, and only then is the shared state reset.
        SetCurReport(nullptr);
        form.reset();
        frResetProcessState();
    }

    TfrPage& Page(int index = 0) { return report.Pages->Items(index); }

    // AddObject returns a reference to the base view, so the cast gives back the concrete type
    // just made.
    template <class T> T& Add(const std::string& name, int page = 0) {
        auto view = std::make_unique<T>();
        view->Name = name;
        return static_cast<T&>(Page(page).AddObject(std::move(view)));
    }

    TfrBandView& AddBand(const std::string& name, int type, int page = 0) {
        auto& band = Add<TfrBandView>(name, page);
        // The band's type is kept in FrameTyp.
        band.FrameTyp = static_cast<uint16_t>(type);
        return band;
    }

    std::string Path(const char* fileName) const {
        // ExportXmlTemplate takes its path as CP936 bytes, so the temporary path is converted here
        // and Export converts it back to open the file.
        return text::QStringToCp936(dir.filePath(QString::fromUtf8(fileName)));
    }

    // Exports to a file, which must pass xmllint, and reads it back.
    XmlDocument Export(const char* fileName = "label.fr3") {
        const std::string path = Path(fileName);
        // An empty string means success; anything else is the error message.
        const std::string error = ExportXmlTemplate(report, path);
        EXPECT_EQ(error, "");
        const QString file = text::Cp936ToQString(path);
        // These are EXPECTs, so the document is still read and returned for the checks that
        // follow.
        EXPECT_EQ(XmllintProblems({file}), QString());
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const XmlDocument doc = ReadXml(in.readAll());
        EXPECT_EQ(doc.Error, QString());
        EXPECT_FALSE(doc.Elements.empty());
        return doc;
    }

    // Declared first, so the database file it holds outlives the connection and query declared
    // after it.
    QTemporaryDir dir;
    db::TADOConnection connection;
    db::TADOQuery query{&connection};
    TfrDBDataSet dataSet{"frDBDataSet1"};
    TfrReport report;
    // Tests that reset it export a report with no owner.
    std::unique_ptr<TfrComponentContainer> form;
    std::vector<std::string> shown;
};

// ---- The whole document ----------------------------------------------------------

// Chinese text with every character markup or attribute normalisation would
// change, names with markup in them, a password, data-bound objects, a
// cross-tab band and an empty page, as one template.
TEST_F(XmlExportTest, FixtureTemplateReadsBackAsItWasWritten) {
    // Under XML attribute normalisation a raw CR, LF or tab inside an attribute is read back as a
    // space, and the quotes, angle brackets and ampersand need escaping, so the Memo.text equality
    // holds only if the export writes all of them as references.
    const std::string memoText = L("品名：可口可乐\r\n规格 \"大\" <瓶> & 罐\t500毫升\r\n") + "tail";
    auto& memo = Add<TfrMemoView>("A&B \"<x>\"");
    memo.Memo.SetText(memoText);
    memo.Tag = L("标签&<>");
    memo.Font.Name = L("宋体");
    memo.BeforePrintScript.SetText("Memo.Text := 'x';");
    // The name comes from frBandName and is later compared with a fixed Chinese literal, which
    // pins frBandName(btMasterData) to that text.
    auto& band = AddBand(frBandName(btMasterData) + "1", btMasterData);
    band.FormatText = "frDBDataSet1";
    band.BeforePrintScript.SetText(L("if [NUM] = '' then Visible := False; // 空"));
    auto& cross = AddBand("Cross1", btCrossData);
    cross.BeforePrintScript.SetText("Visible := False;");
    auto& picture = Add<TfrPictureView>("Photo");
    // The form owner."field" binds the picture to ADOQuery1's Photo column.
    picture.Memo.SetText("ADOQuery1.\"Photo\"");
    auto& dotted = Add<TfrPictureView>("Dotted");
    dotted.Memo.SetText("a.b");
    auto& barcode = Add<TfrBarCodeView>("B");
    barcode.Memo.SetText("ADOQuery1.\"NUM\"");
    report.Dictionary->Variables.Set("Total", rtl::TVariant("[Qty] * 1.5"));
    report.Dictionary->Variables.Set("Code", rtl::TVariant("ADOQuery1.NUM"));
    report.InfoName = L("标签 <一>");
    report.InfoAuthor = "R&D";
    report.InfoPassword = std::string("Abc") + '\x0B'; // lowered: "7XY" and a control
    report.Pages->Add();                               // an empty page

    const XmlDocument doc = Export();
    // Kept for a look.
    const QString kept = QStringLiteral(TEST_OUTPUT_DIR "/xml_export_fixture.fr3");
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(kept);
    QFile::copy(dir.filePath("label.fr3"), kept);

    EXPECT_EQ(doc.Version, "1.0");
    EXPECT_EQ(doc.Encoding.toLower(), "utf-8");
    const XmlElement& root = doc.Root();
    EXPECT_EQ(root.Name, "TfrxReport");
    EXPECT_EQ(XmlDocument::Attr(root, "ReportOptions.Name"), Q(report.InfoName));
    EXPECT_EQ(XmlDocument::Attr(root, "ReportOptions.Author"), "R&D");
    EXPECT_EQ(XmlDocument::Attr(root, "ReportOptions.Password"), "7XY");
    // kClock from the clock hook, written as a plain real.
    EXPECT_EQ(XmlDocument::Attr(root, "ReportOptions.CreateDate"), "45000.5");

    const XmlElement* memoXml = doc.Find("TfrxMemoView", Q(memo.Name));
    ASSERT_NE(memoXml, nullptr);
    EXPECT_EQ(XmlDocument::Attr(*memoXml, "Memo.text"), Q(memo.Memo.Text()));
    EXPECT_EQ(XmlDocument::Attr(*memoXml, "TagStr"), Q(memo.Tag));
    EXPECT_EQ(XmlDocument::Attr(*memoXml, "Font.Name"), QStringLiteral("宋体"));
    // The script becomes a procedure named after the object; the attribute names it and the script
    // text must contain it.
    EXPECT_EQ(XmlDocument::Attr(*memoXml, "OnBeforePrint"), Q(memo.Name) + "OnBeforePrint");

    const XmlElement* bandXml = doc.Find("TfrxMasterData", Q(band.Name));
    ASSERT_NE(bandXml, nullptr);
    EXPECT_EQ(XmlDocument::Attr(*bandXml, "Name"), QStringLiteral("主项数据1"));
    EXPECT_EQ(XmlDocument::Attr(*bandXml, "DataSetName"), "frDBDataSet1");

    // The cross-tab band leaves no trace, not even its script.
    EXPECT_EQ(doc.Named("Cross1"), nullptr);
    const QString script = XmlDocument::Attr(root, "ScriptText.text");
    EXPECT_FALSE(script.contains("Cross1"));
    EXPECT_TRUE(script.contains(QStringLiteral("// 空")));
    EXPECT_TRUE(script.contains("procedure " + Q(memo.Name) + "OnBeforePrint("));

    // Data-bound objects: a field names its data set by owner; "a.b" is no field.
    const XmlElement* photo = doc.Find("TfrxPictureView", "Photo");
    ASSERT_NE(photo, nullptr);
    // The data set is named by its owner form and its own name, joined by a point.
    EXPECT_EQ(XmlDocument::Attr(*photo, "DataSet"), "frmPrint.ADOQuery1");
    EXPECT_EQ(XmlDocument::Attr(*photo, "DataField"), "Photo");
    const XmlElement* dottedXml = doc.Find("TfrxPictureView", "Dotted");
    ASSERT_NE(dottedXml, nullptr);
    // "a.b" has no quoted field part, so no DataSet attribute is written.
    EXPECT_FALSE(XmlDocument::Has(*dottedXml, "DataSet"));
    const XmlElement* barcodeXml = doc.Find("TfrxBarCodeView", "B");
    ASSERT_NE(barcodeXml, nullptr);
    EXPECT_EQ(XmlDocument::Attr(*barcodeXml, "DataSet"), "frmPrint.ADOQuery1");
    EXPECT_EQ(XmlDocument::Attr(*barcodeXml, "DataField"), "NUM");
    // Text keeps the memo exactly as stored, quotes included.
    EXPECT_EQ(XmlDocument::Attr(*barcodeXml, "Text"), "ADOQuery1.\"NUM\"");

    // Variables: an expression with a period stays as it is; a field of the
    // data set frDBDataSet1 walks is named through it.
    const DataBlock block = DecodeDataBlock(XmlDocument::Attr(root, "Propdata"));
    EXPECT_EQ(block.Error, "");
    ASSERT_EQ(block.Variables.size(), 2u);
    EXPECT_EQ(block.Variables[0].at("Value"), "[Qty] * 1.5");
    // Code held ADOQuery1.NUM; since frDBDataSet1 walks ADOQuery1 (SetDataSet in SetUp), it is
    // written through frDBDataSet1, with the field quoted and the whole in angle brackets.
    EXPECT_EQ(block.Variables[1].at("Value"), "<frDBDataSet1.\"NUM\">");

    // Pages: the first holds its objects, the empty one closes itself.
    const XmlElement* page1 = doc.Find("TfrxReportPage", "Page1");
    const XmlElement* page2 = doc.Find("TfrxReportPage", "Page2");
    ASSERT_NE(page1, nullptr);
    ASSERT_NE(page2, nullptr);
    // Six objects were added to page 1 and the cross-tab band is dropped, leaving 6 - 1 = 5.
    EXPECT_EQ(doc.ChildrenOf(page1).size(), 5u);
    EXPECT_TRUE(doc.ChildrenOf(page2).empty());
    // The root's only child elements are the two pages; the script and the data block are
    // attributes of the root.
    EXPECT_EQ(doc.ChildrenOf(&root).size(), 2u);
}

TEST_F(XmlExportTest, FileHasCrLfLinesAndTheExtensionFr3) {
    Add<TfrMemoView>("Memo1");
    // The path ends in .frf, but the file is written as label.fr3, which the lines below check.
    ASSERT_EQ(ExportXmlTemplate(report, Path("label.frf")), "");
    QFile file(dir.filePath("label.fr3"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport "));
    EXPECT_TRUE(bytes.endsWith("</TfrxReport>\r\n"));
    // Equal counts mean every LF is preceded by a CR.
    EXPECT_EQ(bytes.count("\r\n"), bytes.count("\n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("label.frf")));
}

// ---- Per kind ------------------------------------------------------------------------

TEST_F(XmlExportTest, FrameLinesAreRenumbered) {
    const struct {
        uint16_t stored;
        int written;
    } cases[] = {{frftNone, 0}, {frftRight, 2},  {frftTop, 4},
                 {frftLeft, 1}, {frftBottom, 8}, {frftAll, 15}};
    // Memos M0 to M5, one for each case, are read back by index.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        Add<TfrMemoView>("M" + std::to_string(i)).FrameTyp = cases[i].stored;
    const XmlDocument doc = Export();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const XmlElement* e = doc.Named(QString::fromStdString("M" + std::to_string(i)));
        ASSERT_NE(e, nullptr);
        // Each stored bit is written at another position; frftAll becomes 1 + 2 + 4 + 8 = 15.
        EXPECT_EQ(XmlDocument::Attr(*e, "Frame.Typ").toInt(), cases[i].written);
    }
}

TEST_F(XmlExportTest, MemoAlignmentAndFlags) {
    const struct {
        int alignment;
        const char *hAlign, *vAlign;
        bool rotated;
    } cases[] = {{frtaLeft, "0", "0", false},
                 {frtaRight, "1", "0", false},
                 {frtaCenter, "2", "0", false},
                 {frtaJustify, "3", "0", false},
                 {frtaLeft | frtaMiddle, "0", "2", false},
                 {frtaRight | frtaDown, "1", "1", false},
                 {frtaCenter | frtaVertical | frtaMiddle, "2", "2", true}};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        Add<TfrMemoView>("M" + std::to_string(i)).Alignment = cases[i].alignment;
    auto& flags = Add<TfrMemoView>("Flags");
    flags.Flags = flAutoSize | flTextOnly | flHideZeros; // neither stretched nor wrapped
    flags.Font.Bold = true;
    flags.Font.Underline = true;
    flags.Font.Size = 12;
    flags.HighlightCondition = "[Value] > 5";
    flags.HighlightStyle = 2; // bold, as stored
    flags.HighlightFontColor = gdi::clRed;

    const XmlDocument doc = Export();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const XmlElement* e = doc.Named(QString::fromStdString("M" + std::to_string(i)));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(XmlDocument::Attr(*e, "HAlign"), cases[i].hAlign);
        EXPECT_EQ(XmlDocument::Attr(*e, "VAlign"), cases[i].vAlign);
        EXPECT_EQ(XmlDocument::Attr(*e, "Rotation"), cases[i].rotated ? "90" : "");
        // Memos with default flags are each written as smMaxHeight, with no WordWrap and no
        // highlight.
        EXPECT_EQ(XmlDocument::Attr(*e, "StretchMode"), "smMaxHeight");
        EXPECT_FALSE(XmlDocument::Has(*e, "WordWrap"));
        EXPECT_FALSE(XmlDocument::Has(*e, "Highlight.Condition"));
        EXPECT_EQ(XmlDocument::Attr(*e, "Font.Height"), "-13"); // 10 points
    }
    const XmlElement* e = doc.Named("Flags");
    ASSERT_NE(e, nullptr);
    // Without the stretched flag no StretchMode is written, and without wrapping WordWrap appears
    // as False.
    EXPECT_FALSE(XmlDocument::Has(*e, "StretchMode"));
    EXPECT_EQ(XmlDocument::Attr(*e, "WordWrap"), "False");
    EXPECT_EQ(XmlDocument::Attr(*e, "AutoWidth"), "True");
    EXPECT_EQ(XmlDocument::Attr(*e, "AllowExpressions"), "False");
    EXPECT_EQ(XmlDocument::Attr(*e, "HideZeros"), "True");
    EXPECT_FALSE(XmlDocument::Has(*e, "SuppressRepeated"));
    EXPECT_EQ(XmlDocument::Attr(*e, "Font.Height"), "-16");
    EXPECT_EQ(XmlDocument::Attr(*e, "Font.Style"), "5"); // bold 1 + underline 4
    EXPECT_EQ(XmlDocument::Attr(*e, "Highlight.Condition"), "[Value] > 5");
    // The same numbering as Font.Style: bold is 1 in both.
    EXPECT_EQ(XmlDocument::Attr(*e, "Highlight.Font.Style"), "1");
    EXPECT_EQ(XmlDocument::Attr(*e, "Highlight.Font.Color"), QString::number(gdi::clRed));
}

TEST_F(XmlExportTest, DisplayFormatByCategoryAndIndex) {
    // Packs the category into the top byte, then the index, the decimals and the separator;
    // code(1, 1, 2, ',') is (1 << 24) | (1 << 16) | (2 << 8) | 44 = 0x0101022C.
    const auto code = [](int category, int index, int decimals, char separator) {
        return (category << 24) | (index << 16) | (decimals << 8) |
               static_cast<unsigned char>(separator);
    };
    const struct {
        int32_t formatCode;
        const char* formatText;
        // A nullptr means the attribute must be absent.
        const char *kind, *formatStr, *separator;
    } cases[] = {
        {code(0, 0, 2, '.'), "", nullptr, nullptr, nullptr},
        {code(1, 0, 2, '.'), "", "fkNumeric", "%g", "."},
        {code(1, 1, 2, ','), "", "fkNumeric", "%2.2f", ","},
        {code(1, 2, 2, '.'), "", "fkNumeric", "%2.2n", "."},
        {code(1, 3, 2, '.'), "", "fkNumeric", "%2.2m", "."},
        {code(1, 4, 2, '.'), "#,##0.00", "fkNumeric", "#,##0.00", "."},
        {code(2, 0, 0, '.'), "", "fkDateTime", "yy.mm.dd", nullptr},
        {code(2, 1, 0, '.'), "", "fkDateTime", "yyyy.mm.dd", nullptr},
        {code(2, 3, 0, '.'), "", "fkDateTime", "dd mmmm yyyy", nullptr},
        {code(2, 4, 0, '.'), "d/m", "fkDateTime", "d/m", nullptr},
        {code(3, 2, 0, '.'), "", "fkDateTime", "hh:nn", nullptr},
        {code(3, 4, 0, '.'), "h", "fkDateTime", "h", nullptr},
        {code(4, 4, 0, '.'), "no;yes", "fkBoolean", "no;yes", nullptr},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto& memo = Add<TfrMemoView>("M" + std::to_string(i));
        memo.FormatCode = cases[i].formatCode;
        memo.FormatText = cases[i].formatText;
    }
    auto& chineseDate = Add<TfrMemoView>("Chinese");
    // Index 2 of category 2 is checked on its own because its format quotes literal text.
    chineseDate.FormatCode = code(2, 2, 0, '.');
    const XmlDocument doc = Export();
    // An absent attribute reads as "(none)", so a missing attribute and an empty one fail with
    // different messages.
    const auto attr = [](const XmlElement& e, const char* name) -> QString {
        return XmlDocument::Has(e, name) ? XmlDocument::Attr(e, name) : QStringLiteral("(none)");
    };
    const auto expected = [](const char* value) {
        return value ? QString::fromUtf8(value) : QStringLiteral("(none)");
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const XmlElement* e = doc.Named(QString::fromStdString("M" + std::to_string(i)));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(attr(*e, "DisplayFormat.Kind"), expected(cases[i].kind));
        EXPECT_EQ(attr(*e, "DisplayFormat.FormatStr"), expected(cases[i].formatStr));
        EXPECT_EQ(attr(*e, "DisplayFormat.DecimalSeparator"), expected(cases[i].separator));
    }
    const XmlElement* e = doc.Named("Chinese");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(XmlDocument::Attr(*e, "DisplayFormat.FormatStr"),
              QStringLiteral("yyyy''年''mm''月''dd''日''"));
}

TEST_F(XmlExportTest, BandElementsByType) {
    // One entry per band type from 0 to btNone, so the array must have btNone + 1 entries; nullptr
    // marks a type written neither as an element nor as a script procedure.
    const char* const kElements[] = {"TfrxReportTitle",
                                     "TfrxReportSummary",
                                     "TfrxPageHeader",
                                     "TfrxPageFooter",
                                     "TfrxHeader",
                                     "TfrxMasterData",
                                     "TfrxFooter",
                                     "TfrxHeader",
                                     "TfrxDetailData",
                                     "TfrxFooter",
                                     "TfrxHeader",
                                     "TfrxSubDetailData",
                                     "TfrxFooter",
                                     "TfrxOverlay",
                                     "TfrxColumnHeader",
                                     "TfrxColumnFooter",
                                     "TfrxGroupHeader",
                                     "TfrxGroupFooter",
                                     nullptr,
                                     nullptr,
                                     nullptr,
                                     "TfrxChild",
                                     nullptr};
    // Each band's Top is 10 times its type, so an element written for the wrong band is caught by
    // the Top check.
    for (int type = 0; type <= btNone; ++type) {
        auto& band = AddBand("Band" + std::to_string(type), type);
        band.Top = 10 * type;
        band.BeforePrintScript.SetText("Visible := True;");
    }
    auto& group = AddBand("Group", btGroupHeader);
    group.FormatText = "[NUM]";
    group.Flags = flStretched | flBandBreaked | flBandRepeatHeader | flBandOnFirstPage;
    // Band21 is type 21, which is written as TfrxChild.
    group.ChildBand = "Band21";
    group.Visible = false;
    const XmlDocument doc = Export();
    const QString script = XmlDocument::Attr(doc.Root(), "ScriptText.text");
    for (int type = 0; type <= btNone; ++type) {
        SCOPED_TRACE(type);
        const QString name = QString::fromStdString("Band" + std::to_string(type));
        const XmlElement* e = doc.Named(name);
        // A type without an element must also leave no procedure in the script.
        const bool scripted = script.contains("procedure " + name + "OnBeforePrint(");
        if (!kElements[type]) {
            EXPECT_EQ(e, nullptr);
            EXPECT_FALSE(scripted);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Name, kElements[type]);
        EXPECT_EQ(XmlDocument::Attr(*e, "Top").toInt(), 10 * type);
        // Bands carry no Left attribute.
        EXPECT_FALSE(XmlDocument::Has(*e, "Left"));
        EXPECT_EQ(XmlDocument::Attr(*e, "OnBeforePrint"), name + "OnBeforePrint");
        EXPECT_TRUE(scripted);
        // A new band prints on the first and on the last page.
        EXPECT_FALSE(XmlDocument::Has(*e, "PrintOnFirstPage"));
        EXPECT_FALSE(XmlDocument::Has(*e, "PrintOnLastPage"));
    }
    const XmlElement* e = doc.Named("Group");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(XmlDocument::Attr(*e, "Condition"), "[NUM]");
    EXPECT_EQ(XmlDocument::Attr(*e, "Child"), "Band21");
    EXPECT_EQ(XmlDocument::Attr(*e, "Visible"), "False");
    EXPECT_EQ(XmlDocument::Attr(*e, "Stretched"), "True");
    EXPECT_EQ(XmlDocument::Attr(*e, "AllowSplit"), "True");
    EXPECT_EQ(XmlDocument::Attr(*e, "ReprintOnNewPage"), "True");
    EXPECT_FALSE(XmlDocument::Has(*e, "PrintOnFirstPage"));
    // flBandOnFirstPage is among the flags set and leaves PrintOnFirstPage absent; no last-page
    // flag is set, so PrintOnLastPage is written as False.
    EXPECT_EQ(XmlDocument::Attr(*e, "PrintOnLastPage"), "False");
    EXPECT_FALSE(XmlDocument::Has(*e, "StartNewPage"));
}

TEST_F(XmlExportTest, PageGeometryAndObjectPlaces) {
    TfrPage& page = Page();
    page.ChangePaper(9, 0, 0, page.PaperBin, 0); // A4
    page.Margins = {36, 36, 36, 36};             // 10 mm each
    page.Columns = 2;
    page.ColumnWidth = 300;
    page.PrintToPrevPage = true;
    page.PageScript.SetText("PageNo := 1;");
    auto& memo = Add<TfrMemoView>("Memo1");
    memo.SetBounds(100, 50, 80, 20);
    memo.FillColor = gdi::clBtnFace;
    memo.FrameWidth = 0.5;
    memo.BandAlign = baRest;
    memo.Restrictions = frrfDontEditContents | frrfDontMove;
    auto& sub = Add<TfrSubReportView>("SubReport1");
    sub.SubPage = 1;
    auto& line = Add<TfrLineView>("Line1");
    line.Flags = 0;
    auto& barcode = Add<TfrBarCodeView>("Bar1");
    barcode.BarType = bcCodeEAN13;
    barcode.Zoom = 1.5;
    barcode.Rotation = 90;
    barcode.ShowText = false;
    report.Pages->Add();
    TfrPage& dialog = Page(1);
    dialog.PageType = ptDialog;
    dialog.Caption = L("输入 & 确认");
    dialog.PageScript.SetText("ModalResult := 1;");
    Add<TfrMemoView>("DialogMemo", 1).SetBounds(100, 10, 50, 20);

    // Reals are written with a point, whatever separator a display format set.
    const XmlDocument doc = [this] {
        const rtl::DecimalSeparatorScope comma(',');
        return Export();
    }();
    const XmlElement* pageXml = doc.Find("TfrxReportPage", "Page1");
    ASSERT_NE(pageXml, nullptr);
    // PaperWidth and PaperHeight follow from paper size 9, and each margin of 36 is written as 10.
    const std::map<const char*, QString> pageAttrs = {{"Orientation", "poPortrait"},
                                                      {"PaperWidth", "210"},
                                                      {"PaperHeight", "297"},
                                                      {"PaperSize", "9"},
                                                      {"LeftMargin", "10"},
                                                      {"RightMargin", "10"},
                                                      {"TopMargin", "10"},
                                                      {"BottomMargin", "10"},
                                                      {"Columns", "2"},
                                                      {"ColumnWidth", "300"},
                                                      {"PrintOnPreviousPage", "True"},
                                                      {"OnBeforePrint", "Page1OnBeforePrint"}};
    for (const auto& [name, value] : pageAttrs)
        EXPECT_EQ(XmlDocument::Attr(*pageXml, name), value) << name;

    const XmlElement* memoXml = doc.Named("Memo1");
    ASSERT_NE(memoXml, nullptr);
    // Left is 100 minus the left margin of 36, giving 64, while Top keeps its 50.
    const std::map<const char*, QString> memoAttrs = {
        {"Left", "64"},
        {"Top", "50"},
        {"Width", "80"},
        {"Height", "20"},
        {"Color", QString::number(static_cast<int32_t>(gdi::clBtnFace))},
        {"Frame.Width", "0.5"},
        {"Align", "4"},
        {"Restrictions", "5"}};
    for (const auto& [name, value] : memoAttrs)
        EXPECT_EQ(XmlDocument::Attr(*memoXml, name), value) << name;
    // The export leaves the model's Left at 100; only the written value is shifted.
    EXPECT_EQ(memo.Left, 100);

    const XmlElement* subXml = doc.Find("TfrxSubReportView", "SubReport1");
    ASSERT_NE(subXml, nullptr);
    // SubPage is a zero-based index, so 1 names the second page, Page2.
    EXPECT_EQ(XmlDocument::Attr(*subXml, "Page"), "Page2");
    const XmlElement* lineXml = doc.Find("TfrxLineView", "Line1");
    ASSERT_NE(lineXml, nullptr);
    // A line with Flags 0 is written with Stretched False.
    EXPECT_EQ(XmlDocument::Attr(*lineXml, "Stretched"), "False");
    const XmlElement* barXml = doc.Find("TfrxBarCodeView", "Bar1");
    ASSERT_NE(barXml, nullptr);
    // With no memo text the barcode is still written with Text 12345678 and, having no field, no
    // DataSet.
    const std::map<const char*, QString> barAttrs = {
        {"Text", "12345678"},  {"BarType", QString::number(bcCodeEAN13)},
        {"CalcCheckSum", "1"}, {"Rotation", "90"},
        {"ShowText", "0"},     {"Zoom", "1.5"}};
    for (const auto& [name, value] : barAttrs)
        EXPECT_EQ(XmlDocument::Attr(*barXml, name), value) << name;
    EXPECT_FALSE(XmlDocument::Has(*barXml, "DataSet"));

    // A dialog page keeps its objects where they are.
    const XmlElement* dialogXml = doc.Find("TfrxDialogPage", "Page2");
    ASSERT_NE(dialogXml, nullptr);
    // The ampersand in the caption must come back as the single character.
    EXPECT_EQ(XmlDocument::Attr(*dialogXml, "Caption"), QStringLiteral("输入 & 确认"));
    // A dialog page's script is bound to OnActivate, while the procedure keeps the OnBeforePrint
    // name.
    EXPECT_EQ(XmlDocument::Attr(*dialogXml, "OnActivate"), "Page2OnBeforePrint");
    const XmlElement* dialogMemo = doc.Named("DialogMemo");
    ASSERT_NE(dialogMemo, nullptr);
    EXPECT_EQ(XmlDocument::Attr(*dialogMemo, "Left"), "100");
}

// ---- Script text ----------------------------------------------------------------------

TEST_F(XmlExportTest, ScriptProcedures) {
    // Each script, and the procedure body expected for it.
    const struct {
        const char* script;
        std::vector<const char*> body; // after "  with X, Engine do" and "  begin"
    } cases[] = {
        {"x := 1;", {"x := 1;", "  end", "end;"}},
        {"begin\r\n  x := 1;\r\nend", {"  x := 1;", "  end", "end;"}},
        {"BEGIN\r\n  x := 1;\r\n End \r\n\r\n", {"  x := 1;", "  end", " End ;"}},
        // Its end is no bare "end": wrapped whole, so the procedure stays balanced.
        {"begin\r\n  x := 1;\r\nend // done",
         {"begin", "  x := 1;", "end // done", "  end", "end;"}},
        {"begin\r\n  x := 1;\r\nend;", {"begin", "  x := 1;", "end;", "  end", "end;"}},
        {"begin", {"begin", "  end", "end;"}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        Add<TfrMemoView>("M" + std::to_string(i)).BeforePrintScript.SetText(cases[i].script);
    // A memo with no script gets no procedure at all.
    Add<TfrMemoView>("Quiet");
    Page().PageScript.SetText("PageScript := 1;");

    const XmlDocument doc = Export();
    const QStringList lines = XmlDocument::Attr(doc.Root(), "ScriptText.text").split("\r\n");
    // Finds a procedure's header line, checks the three fixed lines after it and collects the body
    // up to the next empty line; it returns an empty list when there is no such procedure.
    const auto procedure = [&](const QString& name) {
        const qsizetype at =
            lines.indexOf("procedure " + name + "OnBeforePrint(Sender: TfrxComponent);");
        QStringList body;
        if (at < 0) return body;
        EXPECT_EQ(lines.value(at + 1), "begin");
        EXPECT_EQ(lines.value(at + 2), "  with " + name + ", Engine do");
        EXPECT_EQ(lines.value(at + 3), "  begin");
        for (qsizetype k = at + 4; k < lines.size() && !lines[k].isEmpty(); ++k) body << lines[k];
        return body;
    };
    EXPECT_EQ(procedure("Page1"), QStringList({"PageScript := 1;", "  end", "end;"}));
    // When a script starts with begin and its last non-empty line is a bare end in any case, the
    // begin is dropped and that end line closes the procedure with a ; added; otherwise the whole
    // script goes inside the with block.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QStringList expected;
        for (const char* line : cases[i].body) expected << line;
        EXPECT_EQ(procedure(QString::fromStdString("M" + std::to_string(i))), expected);
    }
    EXPECT_TRUE(procedure("Quiet").isEmpty());
    // The page first, then its objects in order, then the main block.
    EXPECT_LT(lines.indexOf("procedure Page1OnBeforePrint(Sender: TfrxComponent);"),
              lines.indexOf("procedure M0OnBeforePrint(Sender: TfrxComponent);"));
    // The main block closes the script: begin, an empty line, and end.
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({"begin", "", "end."}));
}

// ---- The data block -------------------------------------------------------------------

TEST_F(XmlExportTest, DataBlockListsDataSetsAndVariables) {
    TfrUserDataset counter("frUserDataset1");
    // A user data set added to the form becomes the second entry in Datasets.
    form->AddComponent("frUserDataset1", &counter);
    // A leading space in a variable name is kept.
    report.Dictionary->Variables.Set(" Goods", rtl::TVariant(""));
    // 300 bytes exceed what one length byte can hold (255), so this value must be written in the
    // form with a four-byte length.
    report.Dictionary->Variables.Set(L("价格"), rtl::TVariant(std::string(300, 'x')));
    const XmlDocument doc = Export();
    const DataBlock block = DecodeDataBlock(XmlDocument::Attr(doc.Root(), "Propdata"));
    EXPECT_EQ(block.Error, "");
    ASSERT_EQ(block.Datasets.size(), 2u);
    // The first entry's DataSet property is written as nil.
    EXPECT_EQ(block.Datasets[0].at("DataSet"), "(nil)");
    EXPECT_EQ(block.Datasets[0].at("DataSetName"), "frDBDataSet1");
    EXPECT_EQ(block.Datasets[1].at("DataSetName"), "frUserDataset1");
    ASSERT_EQ(block.Variables.size(), 2u);
    EXPECT_EQ(block.Variables[0].at("Name"), " Goods");
    EXPECT_EQ(block.Variables[1].at("Name"), L("价格"));
    EXPECT_EQ(block.Variables[1].at("Value"), std::string(300, 'x'));
}

TEST_F(XmlExportTest, DataBlockOfAReportWithoutDataSets) {
    form.reset(); // the report has no owner, so no data sets
    const XmlDocument doc = Export();
    const DataBlock block = DecodeDataBlock(XmlDocument::Attr(doc.Root(), "Propdata"));
    EXPECT_EQ(block.Error, "");
    // Both collections are still written, empty, with nothing after them, since decoding reports
    // no error.
    EXPECT_TRUE(block.Datasets.empty());
    EXPECT_TRUE(block.Variables.empty());
}

// ---- Failure ----------------------------------------------------------------------------

QByteArray Hash(const QString& file) {
    QFile in(file);
    // An unreadable file hashes to an empty array.
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256);
}

TEST_F(XmlExportTest, FailedExportLeavesNoFileAndNoChange) {
    auto& memo = Add<TfrMemoView>("Memo1");
    memo.SetBounds(100, 20, 50, 10);
    // Only a left margin is set, so a successful export would write each memo's Left less 36.
    Page().Margins = {36, 0, 0, 0};
    auto& band = AddBand("MasterData1", btMasterData);
    band.FormatText = "ADOQuery1"; // a database data set, no report data set
    auto& after = Add<TfrMemoView>("Memo2");
    after.SetBounds(200, 20, 50, 10);

    // An older export of the same name keeps its bytes.
    const QString target = dir.filePath("label.fr3");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("<older/>");
    }
    const QByteArray before = Hash(target);
    const std::string error = ExportXmlTemplate(report, Path("label.fr3"));
    // The band names a database data set rather than a report data set, and the export fails with
    // this message.
    EXPECT_EQ(error, "Invalid class typecast");
    EXPECT_EQ(Hash(target), before);
    // The Left values stay 100 and 200, on both sides of the failing band.
    EXPECT_EQ(memo.Left, 100);
    EXPECT_EQ(after.Left, 200);
    EXPECT_FALSE(report.XmlExport);
    // Only the older file and the database are in the folder, so the failed export left no other
    // file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"label.fr3", "labels.db"}));

    // A folder that is not there: the message says so, nothing is written.
    band.FormatText = "frDBDataSet1";
    // With the band fixed, the only error left is the missing folder, which the export must not
    // create.
    const std::string missing = ExportXmlTemplate(report, Path("nowhere/label.fr3"));
    EXPECT_NE(missing.find("Cannot create file"), std::string::npos) << missing;
    EXPECT_FALSE(QDir(dir.filePath("nowhere")).exists());
}

// ---- Every template -----------------------------------------------------------------------

TEST_F(XmlExportTest, ShippedLabelTemplatesExport) {
    for (const char* name : {"Print.frf", "templates/thermal-60x40.frf"}) {
        SCOPED_TRACE(name);
        // Templates are read from the source tree's data folder.
        ASSERT_TRUE(report.LoadTemplateFile(std::string(SOURCE_DATA_DIR) + "/" + name));
        // No error was shown while loading.
        EXPECT_TRUE(shown.empty());
        const XmlDocument doc = Export();
        EXPECT_EQ(doc.Root().Name, "TfrxReport");
        int objects = 0;
        // Page i is expected as the element named Page followed by i + 1.
        for (int i = 0; i < report.Pages->Count(); ++i) {
            const XmlElement* page =
                doc.Find("TfrxReportPage", QString::fromStdString("Page" + std::to_string(i + 1)));
            ASSERT_NE(page, nullptr);
            objects += static_cast<int>(doc.ChildrenOf(page).size());
        }
        EXPECT_GT(objects, 0);
        const XmlElement* barcode = doc.Find("TfrxBarCodeView", "B");
        // Both templates hold a barcode named B.
        ASSERT_NE(barcode, nullptr);
    }
}

// Every template the reader's fuzzer kept, whatever its texts hold, exports
// to well-formed XML.
TEST_F(XmlExportTest, EveryCorpusTemplateExportsToWellFormedXml) {
    form.reset(); // no open form a template could name
    QStringList files;
    int exported = 0;
    // Each kept input is loaded into a report of its own, so nothing carries over from one input
    // to the next.
    ReplayCorpus("template_corpus", [&](const std::string& bytes) {
        TfrReport corpusReport;
        rtl::TMemoryStream stream;
        stream.WriteBytes(bytes);
        stream.SetPosition(0);
        corpusReport.LoadTemplateStream(stream);
        // Files are numbered in input order, all in the fixture's temporary folder.
        const QString file = dir.filePath(QString::number(exported++) + QStringLiteral(".fr3"));
        ASSERT_EQ(ExportXmlTemplate(corpusReport, text::QStringToCp936(file)), "");
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // Each file is read back on its own here, and all of them go through xmllint in one run
        // below.
        EXPECT_EQ(ReadXml(in.readAll()).Error, QString());
        files << file;
    });
    // More than 100 exports shows that the corpus was found and replayed.
    EXPECT_GT(exported, 100);
    EXPECT_EQ(XmllintProblems(files), QString());
}

} // namespace
