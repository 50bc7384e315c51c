#pragma once
// The text sink report objects write their XML form into (".fr3" files,
// written by the designer). Every value is made safe for a strict XML
// reader here, once: engine text (CP936) becomes UTF-8; markup characters,
// line breaks and tabs become character references, so a reader gets the
// text back as it was; characters XML 1.0 cannot hold (controls other than
// tab, CR and LF) are left out.
//
// What an object needs of its surroundings to name its data (fields, data
// sets) lives above the model; the document writer supplies it here.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A database field as the XML form names it.
struct TfrXmlFieldRef {
    std::string DataSet; // "Owner.DataSet"
    std::string DataField;
};

class TfrXmlWriter {
public:
    // "<" + name; attributes follow.
    void OpenElement(std::string_view name);
    // Ends the start tag of an element without content ("/>") or with
    // content (">"), and the line.
    void CloseEmptyElement();
    void EndStartTag();
    // "</" + name + ">" and a line end.
    void CloseElement(std::string_view name);

    // ` name="value"`; `text` is engine text.
    void AttrText(std::string_view name, std::string_view text);
    void AttrInt(std::string_view name, int64_t value);
    // The general floating-point form with "." as the decimal separator.
    void AttrReal(std::string_view name, double value);
    // Binary data: two upper-case hexadecimal digits per byte.
    void AttrHex(std::string_view name, std::string_view bytes);

    // Markup written as it is (ASCII only).
    void Raw(std::string_view markup) { text_ += markup; }
    void LineEnd() { text_ += "\r\n"; }

    const std::string& Text() const { return text_; }
    std::size_t Size() const { return text_.size(); }

    // Engine text as attribute content: UTF-8, escaped, unusable characters
    // left out.
    static std::string Escape(std::string_view text);

    // Report pages place objects from their left limit: what objects take
    // off their Left.
    int LeftOffset = 0;
    // The field a "DataSet.Field" text names, with its data set's full
    // name; none when the text names no field. Unset: never a field.
    std::function<std::optional<TfrXmlFieldRef>(const std::string& text)> FindField;
    // The report data set a data band's data source names; none when it
    // names no component. Raises when it names a component of another kind.
    std::function<std::optional<std::string>(const std::string& dataSource)> ReportDataSetName;

private:
    std::string text_;
};

// The element name of an object class: "Tfr" becomes "Tfrx".
std::string frXmlElementName(const std::string& className);
