// The XML form of the view kinds (".fr3" files): each object one element,
// the attributes of every view first, then those of its kind.

#include "platform/gdi/text_service.h"
#include "report/core/resource_strings.h"
#include "report/core/string_ids.h"
#include "report/model/band_view.h"
#include "report/model/line_view.h"
#include "report/model/memo_view.h"
#include "report/model/picture_view.h"
#include "report/model/sub_report_view.h"
#include "report/model/xml_writer.h"

#include "platform/rtl/locale.h"

#include <string>

namespace {

constexpr const char* kTrue = "True";
constexpr const char* kFalse = "False";

// Colours are signed in this form: system colours come out negative.
int32_t ColorValue(gdi::TColor color) {
    return static_cast<int32_t>(color);
}

// Frame lines as the XML form numbers them: left 1, right 2, top 4, bottom 8.
int XmlFrameLines(uint16_t frameTyp) {
    // Each template bit is tested and moved on its own; for example FrameTyp 5 (right and left)
    // becomes 2 | 1 = 3.
    return ((frameTyp & frftLeft) ? 1 : 0) | ((frameTyp & frftRight) ? 2 : 0) |
           ((frameTyp & frftTop) ? 4 : 0) | ((frameTyp & frftBottom) ? 8 : 0);
}

// Font styles as the XML form numbers them: bold 1, italic 2, underline 4,
// strike-out 8 (the template stores italic 1, bold 2).
int XmlFontStyle(const gdi::TFont& font) {
    return (font.Bold ? 1 : 0) | (font.Italic ? 2 : 0) | (font.Underline ? 4 : 0) |
           (font.StrikeOut ? 8 : 0);
}

// Going through a TFont gives stored codes and live fonts one numbering; for example stored 1
// (italic) sets Italic and yields 2.
int XmlFontStyle(int storedStyle) {
    gdi::TFont font;
    frSetFontStyle(font, storedStyle);
    return XmlFontStyle(font);
}

// Character height in pixels of the screen templates are designed on.
int XmlFontHeight(const gdi::TFont& font) {
    constexpr int kScreenDpi = 96;
    constexpr int kPointsPerInch = 72;
    // A non-zero Height is passed on as it is; otherwise points become negative pixels, for
    // example Size 10 gives -MulDiv(10, 96, 72) = -13.
    return font.Height != 0 ? font.Height : -gdi::MulDiv(font.Size, kScreenDpi, kPointsPerInch);
}

// Display format categories and the custom index of a format code.
constexpr int kNumberFormat = 1;
constexpr int kDateFormat = 2;
constexpr int kTimeFormat = 3;
constexpr int kBooleanFormat = 4;
constexpr int kCustomIndex = 4;
constexpr int kPatternCount = 4;

// The format code packs a category into bits 24 to 27 and a pattern index into bits 16 to 23; for
// numbers, the low byte holds a decimal separator. For example 0x01020000 is a number with pattern
// 2, "%2.2n", and no separator of its own.
void WriteDisplayFormat(TfrXmlWriter& xml, int32_t formatCode, const std::string& formatText) {
    const int category = (formatCode >> 24) & 0x0F;
    const int index = (formatCode >> 16) & 0xFF;
    const auto pattern = [&](int firstId) -> std::string {
        // Index 4 takes the object's own text and indices 0 to 3 take a resource string counted
        // from firstId; anything higher yields an empty format, so no FormatStr is written.
        if (index == kCustomIndex) return formatText;
        return index < kPatternCount ? LoadResourceString(firstId + index) : std::string();
    };
    std::string format;
    switch (category) {
    case kNumberFormat: {
        static constexpr const char* kNumberPatterns[] = {"%g", "%2.2f", "%2.2n", "%2.2m"};
        // A low byte of 0 means no separator was chosen, so the current locale's decimal separator
        // is written.
        char separator = static_cast<char>(formatCode & 0xFF);
        if (separator == 0) separator = rtl::FormatSettings().DecimalSeparator;
        xml.AttrText("DisplayFormat.Kind", "fkNumeric");
        xml.AttrText("DisplayFormat.DecimalSeparator", std::string(1, separator));
        // At most one of these two tests holds, because the custom index equals the pattern count;
        // an index above 4 leaves the format empty.
        if (index == kCustomIndex) format = formatText;
        if (index < kPatternCount) format = kNumberPatterns[index];
        break;
    }
    case kDateFormat:
        xml.AttrText("DisplayFormat.Kind", "fkDateTime");
        // Date index 3 is written as a fixed pattern rather than a resource string.
        format = index == 3 ? std::string("dd mmmm yyyy") : pattern(frsDateFormats);
        break;
    case kTimeFormat:
        xml.AttrText("DisplayFormat.Kind", "fkDateTime");
        format = pattern(frsTimeFormats);
        break;
    case kBooleanFormat:
        xml.AttrText("DisplayFormat.Kind", "fkBoolean");
        format = pattern(frsBooleanFormats);
        break;
    default:
        // Category 0, or any category not listed, writes no DisplayFormat attribute at all.
        return; // text: shown as it is
    }
    // Kind is already written at this point; only FormatStr depends on a non-empty format.
    if (!format.empty()) xml.AttrText("DisplayFormat.FormatStr", format);
}

void WriteFlag(TfrXmlWriter& xml, const char* name, bool condition, const char* value) {
    if (condition) xml.AttrText(name, value);
}

// The element name of each band type; null for the types the form has no
// band for (cross-tab bands and "none").
const char* XmlBandElement(int bandType) {
    // The three header kinds share TfrxHeader and the three footer kinds share TfrxFooter, so
    // master, detail and sub-detail levels are not told apart in the output.
    switch (bandType) {
    case btReportTitle:
        return "TfrxReportTitle";
    case btReportSummary:
        return "TfrxReportSummary";
    case btPageHeader:
        return "TfrxPageHeader";
    case btPageFooter:
        return "TfrxPageFooter";
    case btMasterHeader:
    case btDetailHeader:
    case btSubDetailHeader:
        return "TfrxHeader";
    case btMasterData:
        return "TfrxMasterData";
    case btMasterFooter:
    case btDetailFooter:
    case btSubDetailFooter:
        return "TfrxFooter";
    case btDetailData:
        return "TfrxDetailData";
    case btSubDetailData:
        return "TfrxSubDetailData";
    case btOverlay:
        return "TfrxOverlay";
    case btColumnHeader:
        return "TfrxColumnHeader";
    case btColumnFooter:
        return "TfrxColumnFooter";
    case btGroupHeader:
        return "TfrxGroupHeader";
    case btGroupFooter:
        return "TfrxGroupFooter";
    case btChild:
        return "TfrxChild";
    default:
        return nullptr;
    }
}

} // namespace

void TfrView::WriteXml(TfrXmlWriter& xml) {
    WriteXmlStart(xml);
    xml.CloseEmptyElement();
}

void TfrView::WriteXmlStart(TfrXmlWriter& xml) {
    // The element name follows the dynamic class name, so each kind that calls this gets its own
    // element; for example TfrMemoView is written as TfrxMemoView.
    xml.OpenElement(frXmlElementName(ClassName()));
    xml.AttrText("Name", Name);
    // The subtraction is done in 64 bits so a large offset cannot overflow int; for example Left
    // 40 with LeftOffset 20 writes 20.
    xml.AttrInt("Left", static_cast<int64_t>(Left) - xml.LeftOffset);
    xml.AttrInt("Top", Top);
    xml.AttrInt("Width", Width);
    xml.AttrInt("Height", Height);
    xml.AttrInt("Color", ColorValue(FillColor));
    WriteFlag(xml, "Visible", !Visible, kFalse);
    xml.AttrInt("Frame.Typ", XmlFrameLines(FrameTyp));
    xml.AttrReal("Frame.Width", FrameWidth);
    xml.AttrInt("Frame.Color", ColorValue(FrameColor));
    xml.AttrInt("Frame.Style", FrameStyle);
    xml.AttrInt("GapX", GapX);
    xml.AttrInt("GapY", GapY);
    xml.AttrText("TagStr", Tag);
    xml.AttrText("Memo.text", Memo.Text());
    // The form knows no top or rest alignment.
    int align = BandAlign;
    // Other values keep their enum ordinal; baRest becomes baWidth (4) and baTop becomes baNone
    // (0).
    if (BandAlign == baRest) align = baWidth;
    if (BandAlign == baTop) align = baNone;
    xml.AttrInt("Align", align);
    // Only a procedure name is written, the same one for three events; an object named Memo1 gets
    // Memo1OnBeforePrint.
    if (BeforePrintScript.Count() > 0) {
        const std::string procedure = Name + "OnBeforePrint";
        xml.AttrText("OnBeforePrint", procedure);
        xml.AttrText("OnClick", procedure);
        xml.AttrText("OnActivate", procedure);
    }
    constexpr uint16_t kEditing =
        frrfDontEditMemo | frrfDontEditScript | frrfDontEditContents | frrfDontModify;
    // Any of the four editing bits maps to 1. For example DontEditScript with DontMove (2 | 32)
    // writes 1 | 4 = 5.
    xml.AttrInt("Restrictions", ((Restrictions & kEditing) ? 1 : 0) |
                                    ((Restrictions & frrfDontSize) ? 2 : 0) |
                                    ((Restrictions & frrfDontMove) ? 4 : 0) |
                                    ((Restrictions & frrfDontDelete) ? 8 : 0));
}

void TfrView::WriteXmlDataField(TfrXmlWriter& xml) {
    // Only the first line of Memo is looked up; when there are no lines or no lookup is set,
    // nothing is written.
    if (Memo.Count() == 0 || !xml.FindField) return;
    if (const auto field = xml.FindField(Memo[0])) {
        xml.AttrText("DataSet", field->DataSet);
        xml.AttrText("DataField", field->DataField);
    }
}

void TfrMemoView::WriteXml(TfrXmlWriter& xml) {
    WriteXmlStart(xml);
    // Each attribute appears only when its test holds. WordWrap is written False when its bit is
    // clear, AllowExpressions is written False when flTextOnly is set, and the rest are written
    // when their bit is set.
    WriteFlag(xml, "StretchMode", Flags & flStretched, "smMaxHeight");
    WriteFlag(xml, "WordWrap", !(Flags & flWordWrap), kFalse);
    WriteFlag(xml, "AutoWidth", Flags & flAutoSize, kTrue);
    WriteFlag(xml, "AllowExpressions", Flags & flTextOnly, kFalse);
    WriteFlag(xml, "SuppressRepeated", Flags & flSuppressRepeated, kTrue);
    WriteFlag(xml, "HideZeros", Flags & flHideZeros, kTrue);
    WriteFlag(xml, "Underlines", Flags & flUnderlines, kTrue);
    WriteFlag(xml, "RTLReading", Flags & flRTLReading, kTrue);
    xml.AttrText("Font.Name", Font.Name);
    xml.AttrInt("Font.Height", XmlFontHeight(Font));
    xml.AttrInt("Font.Color", ColorValue(Font.Color));
    xml.AttrInt("Font.Style", XmlFontStyle(Font));
    xml.AttrInt("LineSpacing", LineSpacing);
    xml.AttrInt("CharSpacing", CharSpacing);
    if (!HighlightCondition.empty()) {
        xml.AttrText("Highlight.Condition", HighlightCondition);
        // Numbered as Font.Style is, so one attribute kind means one thing.
        xml.AttrInt("Highlight.Font.Style", XmlFontStyle(HighlightStyle));
        xml.AttrInt("Highlight.Font.Color", ColorValue(HighlightFontColor));
        xml.AttrInt("Highlight.Color", ColorValue(HighlightFillColor));
    }
    // Only the horizontal bits are compared; left, or any value not listed, gives 0.
    const int horizontal = Alignment & frtaHorizontalMask;
    xml.AttrInt("HAlign", horizontal == frtaJustify  ? 3
                          : horizontal == frtaRight  ? 1
                          : horizontal == frtaCenter ? 2
                                                     : 0);
    // Middle is tested first, so it wins when both vertical bits are set.
    xml.AttrInt("VAlign", (Alignment & frtaMiddle) ? 2 : (Alignment & frtaDown) ? 1 : 0);
    WriteFlag(xml, "Rotation", Alignment & frtaVertical, "90");
    WriteDisplayFormat(xml, FormatCode, FormatText);
    xml.CloseEmptyElement();
}

void TfrBandView::WriteXml(TfrXmlWriter& xml) {
    const char* element = XmlBandElement(BandType());
    // A band type without an element writes nothing, not even a start tag.
    if (!element) return;
    xml.OpenElement(element);
    xml.AttrText("Name", Name);
    xml.AttrInt("Top", Top);
    xml.AttrInt("Height", Height);
    xml.AttrInt("Columns", Columns);
    xml.AttrInt("ColumnWidth", ColumnWidth);
    xml.AttrInt("ColumnGap", ColumnGap);
    WriteFlag(xml, "Visible", !Visible, kFalse);
    // The child band is named by its name; an empty name writes no attribute.
    WriteFlag(xml, "Child", !ChildBand.empty(), ChildBand.c_str());
    WriteFlag(xml, "Stretched", Flags & flStretched, kTrue);
    WriteFlag(xml, "StartNewPage", Flags & flBandNewPageAfter, kTrue);
    WriteFlag(xml, "PrintIfDetailEmpty", Flags & flBandPrintIfSubsetEmpty, kTrue);
    WriteFlag(xml, "AllowSplit", Flags & flBandBreaked, kTrue);
    WriteFlag(xml, "PrintOnFirstPage", !(Flags & flBandOnFirstPage), kFalse);
    WriteFlag(xml, "PrintOnLastPage", !(Flags & flBandOnLastPage), kFalse);
    WriteFlag(xml, "ReprintOnNewPage", Flags & flBandRepeatHeader, kTrue);
    WriteFlag(xml, "PrintChildIfInvisible", Flags & flBandPrintChildIfInvisible, kTrue);
    if (BeforePrintScript.Count() > 0) xml.AttrText("OnBeforePrint", Name + "OnBeforePrint");
    const int type = BandType();
    // FormatText holds the data source for data bands and the condition for group headers.
    // DataSetName is written only when the lookup is set and finds a data set, and the lookup may
    // raise.
    if ((type == btMasterData || type == btDetailData || type == btSubDetailData) &&
        xml.ReportDataSetName) {
        if (const auto dataSet = xml.ReportDataSetName(FormatText))
            xml.AttrText("DataSetName", *dataSet);
    }
    if (type == btGroupHeader) xml.AttrText("Condition", FormatText);
    xml.CloseEmptyElement();
}

void TfrPictureView::WriteXml(TfrXmlWriter& xml) {
    WriteXmlStart(xml);
    // The stored bytes go out as hexadecimal, doubling their length; an empty picture writes no
    // attribute.
    if (!Picture.Empty()) xml.AttrHex("Picture.Propdata", Picture.Bytes());
    WriteXmlDataField(xml);
    // Stretched and KeepAspectRatio are written False only when their bits are clear.
    WriteFlag(xml, "Stretched", !(Flags & flStretched), kFalse);
    WriteFlag(xml, "Center", Flags & flPictCenter, kTrue);
    WriteFlag(xml, "KeepAspectRatio", !(Flags & flPictRatio), kFalse);
    xml.CloseEmptyElement();
}

void TfrSubReportView::WriteXml(TfrXmlWriter& xml) {
    WriteXmlStart(xml);
    // Pages are numbered from 1 in the name, so SubPage 0 gives Page1; widening first keeps the +
    // 1 from overflowing.
    xml.AttrText("Page", "Page" + std::to_string(static_cast<int64_t>(SubPage) + 1));
    xml.CloseEmptyElement();
}

void TfrLineView::WriteXml(TfrXmlWriter& xml) {
    WriteXmlStart(xml);
    WriteFlag(xml, "Stretched", !(Flags & flStretched), kFalse);
    xml.CloseEmptyElement();
}
