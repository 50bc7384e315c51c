#include "platform/text/cp936.h"

#include "platform/rtl/errors.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <memory>

namespace text {
namespace {

bool IsAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// One converter per direction and thread; iconv handles are not shareable.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw EfrError(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one unit; the bytes made, or nothing when iconv refuses it
    // (EILSEQ), or when it is incomplete (EINVAL, then `incomplete` is set).
    std::string One(std::string_view in, bool* incomplete = nullptr) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        char buffer[16];
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
        if (incomplete) *incomplete = r == static_cast<size_t>(-1) && errno == EINVAL;
        if (r == static_cast<size_t>(-1) || srcLeft != 0) return {};
        return std::string(buffer, static_cast<size_t>(dst - buffer));
    }

private:
    iconv_t cd_;
};

// The conversions are table look-ups: text moves through here for every
// database value and every drawn line, and iconv costs far more per call
// than the characters it converts. The tables are filled from iconv itself,
// a block at a time when first needed, so they say exactly what it says.
constexpr uint16_t kUnmapped = 0xFFFF; // no CP936 byte pair ends in 0xFF

// Unicode BMP code point -> CP936 bytes (a single byte below 0x100, else
// lead << 8 | trail), in blocks of 256 code points.
class EncodeTable {
public:
    uint16_t Lookup(char32_t cp) {
        auto& block = blocks_[cp >> 8];
        if (!block) Fill(block, cp & ~char32_t{0xFF});
        return (*block)[cp & 0xFF];
    }

private:
    using Block = std::array<uint16_t, 256>;
    void Fill(std::unique_ptr<Block>& block, char32_t first) {
        block = std::make_unique<Block>();
        for (char32_t i = 0; i < 256; ++i) {
            const char32_t cp = first + i;
            uint16_t code = kUnmapped;
            if (cp < 0xD800 || cp > 0xDFFF) {
                char utf32[4];
                for (int b = 0; b < 4; ++b) utf32[b] = static_cast<char>((cp >> (8 * b)) & 0xFF);
                const std::string made = conv_.One(std::string_view(utf32, 4));
                if (made.size() == 1)
                    code = static_cast<unsigned char>(made[0]);
                else if (made.size() == 2)
                    code = static_cast<uint16_t>(static_cast<unsigned char>(made[0]) << 8 |
                                                 static_cast<unsigned char>(made[1]));
            }
            (*block)[i] = code;
        }
    }
    std::array<std::unique_ptr<Block>, 256> blocks_;
    Converter conv_{"CP936", "UTF-32LE"};
};

// CP936 byte 0x80-0xFF -> what it starts: a single-byte character, a lead
// byte (then the pair table of that lead), or nothing valid.
class DecodeTable {
public:
    static constexpr char32_t kInvalid = 0xFFFFFFFF;
    static constexpr char32_t kLead = 0xFFFFFFFE;

    char32_t Single(unsigned char b) {
        if (!singlesKnown_) FillSingles();
        return singles_[b - 0x80];
    }
    char32_t Pair(unsigned char lead, unsigned char trail) {
        auto& block = pairs_[lead - 0x80];
        if (!block) {
            block = std::make_unique<std::array<char32_t, 256>>();
            for (int t = 0; t < 256; ++t) {
                const char bytes[2] = {static_cast<char>(lead), static_cast<char>(t)};
                (*block)[t] = ToCodePoint(conv_.One(std::string_view(bytes, 2)));
            }
        }
        return (*block)[trail];
    }

private:
    static char32_t ToCodePoint(const std::string& utf32) {
        if (utf32.size() != 4) return kInvalid;
        char32_t cp = 0;
        for (int b = 3; b >= 0; --b) cp = cp << 8 | static_cast<unsigned char>(utf32[b]);
        return cp;
    }
    void FillSingles() {
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = static_cast<char>(b);
            bool incomplete = false;
            const std::string made = conv_.One(std::string_view(&byte, 1), &incomplete);
            singles_[b - 0x80] = incomplete ? kLead : ToCodePoint(made);
        }
        singlesKnown_ = true;
    }
    bool singlesKnown_ = false;
    std::array<char32_t, 128> singles_{};
    std::array<std::unique_ptr<std::array<char32_t, 256>>, 128> pairs_;
    Converter conv_{"UTF-32LE", "CP936"};
};

// How many bytes a malformed or unconvertible UTF-8 unit spans: up to the
// first byte that is not a continuation byte, so a bad sequence never
// swallows the character after it.
size_t Utf8UnitLength(const unsigned char* p, size_t left) {
    size_t n = 1;
    if (p[0] >= 0xF0 && p[0] <= 0xF7)
        n = 4;
    else if (p[0] >= 0xE0)
        n = 3;
    else if (p[0] >= 0xC2 && p[0] <= 0xDF)
        n = 2;
    size_t i = 1;
    while (i < n && i < left && (p[i] & 0xC0) == 0x80) ++i;
    return i;
}

// Decodes one well-formed UTF-8 character (no overlong form, no surrogate,
// nothing above U+10FFFF); false when the bytes at p are not one.
bool DecodeUtf8(const unsigned char* p, size_t left, char32_t& cp, size_t& length) {
    const unsigned char c = p[0];
    char32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return false;
    }
    if (left < length) return false;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return false;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    return cp >= min && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | cp >> 6));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | cp >> 12));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | cp >> 18));
        out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

std::string Utf8ToCp936(std::string_view utf8) {
    if (IsAscii(utf8)) return std::string(utf8);
    thread_local EncodeTable table;
    std::string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t left = utf8.size();
    while (left > 0) {
        if (p[0] < 0x80) {
            out.push_back(static_cast<char>(p[0]));
            ++p, --left;
            continue;
        }
        char32_t cp = 0;
        size_t length = 0;
        // CP936 holds nothing outside the basic plane.
        const uint16_t code =
            DecodeUtf8(p, left, cp, length) && cp < 0x10000 ? table.Lookup(cp) : kUnmapped;
        if (code == kUnmapped) {
            out.push_back('?');
            length = Utf8UnitLength(p, left);
        } else if (code < 0x100) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
        p += length, left -= length;
    }
    return out;
}

std::string Cp936ToUtf8(std::string_view cp936) {
    if (IsAscii(cp936)) return std::string(cp936);
    thread_local DecodeTable table;
    std::string out;
    out.reserve(cp936.size() * 3 / 2 + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(cp936.data());
    const size_t n = cp936.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        char32_t cp = table.Single(c);
        size_t used = 1;
        if (cp == DecodeTable::kLead) {
            cp = i + 1 < n ? table.Pair(c, p[i + 1]) : DecodeTable::kInvalid;
            used = 2;
        }
        // A byte that starts nothing valid becomes '?' on its own, and the
        // next byte is read afresh.
        if (cp == DecodeTable::kInvalid) {
            out.push_back('?');
            used = 1;
        } else {
            AppendUtf8(out, cp);
        }
        i += used;
    }
    return out;
}

QString Cp936ToQString(std::string_view cp936) {
    if (IsAscii(cp936))
        return QString::fromLatin1(cp936.data(), static_cast<qsizetype>(cp936.size()));
    const std::string u = Cp936ToUtf8(cp936);
    return QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
}

std::string QStringToCp936(const QString& s) {
    const QByteArray u = s.toUtf8();
    return Utf8ToCp936(std::string_view(u.constData(), static_cast<size_t>(u.size())));
}

} // namespace text
