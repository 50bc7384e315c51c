/*
 * Appends markup straight to one growing string. Element calls add tags and line ends. Attribute
 * calls add a leading space, the name and a quoted value: text goes through Escape, numbers are
 * formatted directly and binary data becomes hex. Nothing here checks that an element is open, so
 * callers must make their calls in the order the tags need.
 */
#include "report/model/xml_writer.h"

#include "platform/rtl/locale.h"
#include "platform/rtl/sysutils.h"
#include "platform/text/cp936.h"

void TfrXmlWriter::OpenElement(std::string_view name) {
    text_ += '<';
    text_ += name;
}

void TfrXmlWriter::CloseEmptyElement() {
    text_ += "/>\r\n";
}

void TfrXmlWriter::EndStartTag() {
    text_ += ">\r\n";
}

void TfrXmlWriter::CloseElement(std::string_view name) {
    text_ += "</";
    text_ += name;
    text_ += ">\r\n";
}

void TfrXmlWriter::AttrText(std::string_view name, std::string_view text) {
    text_ += ' ';
    text_ += name;
    text_ += "=\"";
    text_ += Escape(text);
    text_ += '"';
}

void TfrXmlWriter::AttrInt(std::string_view name, int64_t value) {
    text_ += ' ';
    text_ += name;
    text_ += "=\"";
    text_ += std::to_string(value);
    text_ += '"';
}

void TfrXmlWriter::AttrReal(std::string_view name, double value) {
    // Readers of this form expect "." whatever a display format set meanwhile.
    const rtl::DecimalSeparatorScope point('.');
    AttrText(name, rtl::FloatToStr(value));
}

void TfrXmlWriter::AttrHex(std::string_view name, std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text_ += ' ';
    text_ += name;
    text_ += "=\"";
    // Two digits per byte, plus one for the closing quote.
    text_.reserve(text_.size() + bytes.size() * 2 + 1);
    for (const unsigned char c : bytes) {
        text_ += kDigits[c >> 4];
        text_ += kDigits[c & 15];
    }
    text_ += '"';
}

std::string TfrXmlWriter::Escape(std::string_view text) {
    // The conversion comes first, so the checks below run on UTF-8 bytes. Every byte of a
    // multi-byte sequence is 0x80 or above, so those bytes pass through unchanged.
    const std::string utf8 = text::Cp936ToUtf8(text);
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '\t':
        case '\r':
        case '\n':
        case '"':
        case '<':
        case '>':
        case '&':
            // As references: an attribute keeps its line breaks and tabs only so.
            out += "&#" + std::to_string(static_cast<int>(c)) + ';';
            break;
        default:
            // XML 1.0 has no other control characters at all.
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
    return out;
}

std::string frXmlElementName(const std::string& className) {
    // This is a prefix test: TfrMemoView becomes TfrxMemoView, and a name that does not start with
    // Tfr is returned unchanged.
    if (className.rfind("Tfr", 0) == 0) return "Tfrx" + className.substr(3);
    return className;
}
