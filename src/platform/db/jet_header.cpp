/*
 * Checks the first page of an Access file and reads what its header holds: the format version,
 * page size, code page, page-encoding key and stored password. ReadJetHeader rejects a wrong
 * signature, a version that disagrees with it, and a file size that is not a whole number of
 * pages, at least three. It then copies page 0, undoes the fixed-key RC4 layer over the header's
 * tail with Rc4, and reads every later field from that plain copy. PasswordMatches compares a
 * CP936 password with whichever stored form the version uses: bytes for version 0, UTF-16
 * otherwise.
 */
#include "platform/db/jet_header.h"

#include "platform/db/database_error.h"
#include "platform/db/unicode.h"
#include "platform/rtl/translations.h"
#include "platform/text/cp936.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace db::jet {
namespace {

constexpr char kJetMagic[] = "\x00\x01\x00\x00Standard Jet DB";
constexpr char kAceMagic[] = "\x00\x01\x00\x00Standard ACE DB";
// 4 leading bytes, 15 name characters and the NUL: 4 + 15 + 1 = 20.
constexpr std::size_t kMagicLength = 20; // includes the NUL after the name
constexpr std::size_t kEncryptedStart = 0x18;
constexpr std::size_t kPasswordOffset = 0x42;
constexpr std::size_t kCreationDateOffset = 0x72;
constexpr std::uint64_t kMinimumPages = 3; // header, usage map, system catalogue definition
constexpr unsigned kNewestVersion = 6;     // Access 2019

std::uint32_t GetU32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

} // namespace

// XOR with the keystream, so one call both encrypts and decrypts; keyLength must not be 0, and
// length 0 leaves data untouched.
void Rc4(const unsigned char* key, std::size_t keyLength, unsigned char* data, std::size_t length) {
    unsigned char s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % keyLength]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (std::size_t n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[n] ^= s[(s[i] + s[j]) & 0xFF];
    }
}

bool HasJetSignature(std::string_view head) {
    return head.size() >= kMagicLength && (std::memcmp(head.data(), kJetMagic, kMagicLength) == 0 ||
                                           std::memcmp(head.data(), kAceMagic, kMagicLength) == 0);
}

JetHeader ReadJetHeader(std::string_view page0, std::uint64_t fileSize) {
    if (!HasJetSignature(page0))
        throw EDatabaseError(rtl::TrMessage("db", "it is not an Access database"));
    // Only compared once the signature matched one of the two, so false means the Jet name.
    const bool ace = std::memcmp(page0.data(), kAceMagic, kMagicLength) == 0;
    if (page0.size() < kEncryptedStart + 4)
        throw EDatabaseError(rtl::TrMessage("db", "the Access database header is cut short"));

    JetHeader h;
    const auto* raw = reinterpret_cast<const unsigned char*>(page0.data());
    // One byte: Access 2010 writes 03 01 there, the byte after it is not
    // part of the version.
    const unsigned version = raw[0x14];
    // Version 0 and 1 must carry the Jet name, 2 to 6 the ACE name; anything else is refused.
    if (version > kNewestVersion || (version >= 2) != ace)
        throw EDatabaseError(
            rtl::TrMessage("db", "unknown Access file version %1", {std::to_string(version)}));
    h.Version = static_cast<int>(version);
    h.PageSize = version == 0 ? 2048 : 4096;
    // Page 0 must be whole, since the copy below reads PageSize bytes of it into a 4096-byte
    // buffer.
    if (page0.size() < static_cast<std::size_t>(h.PageSize) || fileSize < std::uint64_t(h.PageSize))
        throw EDatabaseError(rtl::TrMessage("db", "the Access database header is cut short"));
    // With 4096-byte pages, 12288 bytes gives 3 pages and passes; 10000 bytes is refused here.
    if (fileSize % h.PageSize != 0)
        throw EDatabaseError(rtl::TrMessage(
            "db",
            "the file size is not a whole number of database pages (truncated or damaged file)"));
    if (fileSize / h.PageSize < kMinimumPages)
        throw EDatabaseError(rtl::TrMessage(
            "db", "the file is too short to hold an Access database (truncated file)"));

    // The rest of the header is RC4-encrypted with a fixed key.
    unsigned char page[4096];
    std::memcpy(page, raw, h.PageSize);
    static const unsigned char key[] = {0xC7, 0xDA, 0x39, 0x6B};
    // 126 or 128 bytes from 0x18, reaching 0x96 or 0x98: this covers the code page, the key, the
    // 40 password bytes from 0x42 and the 8-byte date at 0x72.
    Rc4(key, sizeof key, page + kEncryptedStart, version == 0 ? 126 : 128);

    h.CodePage = page[0x3C] | page[0x3D] << 8;
    h.EncodingKey = GetU32(page + 0x3E);
    // A non-zero key marks the pages as encoded.
    h.PagesEncoded = h.EncodingKey != 0;
    if (version == 0) {
        // Up to 20 bytes, ending at the first zero byte.
        for (std::size_t i = 0; i < 20 && page[kPasswordOffset + i] != 0; ++i)
            h.Password8.push_back(static_cast<char>(page[kPasswordOffset + i]));
    } else {
        // Masked with the whole days of the creation date.
        double created;
        std::memcpy(&created, page + kCreationDateOffset, sizeof created);
        unsigned char mask[4] = {0, 0, 0, 0};
        // Converting a double outside the int32 range would be undefined, so such dates, and NaN,
        // leave the mask at zero.
        if (std::isfinite(created) && created > -2147483648.0 && created < 2147483648.0) {
            // For example, 45000.75 floors to 45000; -1.5 floors to -2, which becomes 0xFFFFFFFE.
            const auto days =
                static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(created)));
            for (int i = 0; i < 4; ++i) mask[i] = static_cast<unsigned char>(days >> (8 * i));
        }
        for (std::size_t i = 0; i < 20; ++i) {
            // Byte k of the 40 is masked with mask[k % 4], so the four mask bytes repeat every two
            // units.
            const unsigned char lo = page[kPasswordOffset + 2 * i] ^ mask[(2 * i) % 4];
            const unsigned char hi = page[kPasswordOffset + 2 * i + 1] ^ mask[(2 * i + 1) % 4];
            const char16_t unit = static_cast<char16_t>(lo | hi << 8);
            if (unit == 0) break;
            h.Password16.push_back(unit);
        }
    }
    return h;
}

bool JetHeader::PasswordMatches(std::string_view cp936) const {
    if (!HasPassword()) return true;
    // Version 0 compares the raw bytes, with no conversion.
    if (!Password8.empty()) return cp936 == Password8;
    // Compared as Unicode; bytes that are not CP936 text (which would read
    // as '?') match nothing.
    const std::string utf8 = text::Cp936ToUtf8(cp936);
    // A round trip that changes the bytes means they were not valid CP936.
    if (text::Utf8ToCp936(utf8) != cp936) return false;
    return utf8 == Utf16ToUtf8(Password16);
}

} // namespace db::jet
