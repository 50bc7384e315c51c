/*
 * Provides the byte streams files are read and written through, reporting failures as EReadError,
 * EWriteError, EStreamError, EFOpenError or EFCreateError with translated messages. TStream builds
 * checked, little-endian reads and writes on the Read, Write, Seek, Position and Size of its
 * subclasses: TMemoryStream over a growable byte vector and TFileStream over a QFile whose name is
 * given in CP936. The fr* functions encode strings and line lists, where version 23 and later use
 * 16-bit lengths and older data is zero-terminated.
 */
#include "platform/rtl/stream.h"

#include "platform/rtl/string_list.h"
#include "platform/rtl/translations.h"
#include "platform/text/cp936.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cstring>

namespace rtl {
namespace {

// Copy buffer size; CopyFrom allocates at most this much whatever the count.
constexpr int64_t kCopyChunk = 64 * 1024;
// The largest length a 16-bit length prefix can hold.
constexpr size_t kMaxWordLength = 0xFFFF;

// Reports the bytes wanted, the offset the read began at and the stream size, so a damaged file
// shows where it ended early.
[[noreturn]] void ThrowShortRead(int64_t wanted, int64_t at, int64_t size) {
    throw EReadError(
        TrMessage("rtl", "Stream read error: %1 bytes wanted at offset %2, the stream ends at %3",
                  {std::to_string(wanted), std::to_string(at), std::to_string(size)}));
}

void CheckWordLength(std::string_view s, size_t limit, const char* what) {
    if (s.size() > limit)
        throw EWriteError(TrMessage(
            "rtl",
            "Stream write error: %1 of %2 bytes is longer than the %3 bytes the format can hold",
            {what, std::to_string(s.size()), std::to_string(limit)}));
}

// Bytes up to a 0 byte, which is consumed. Reads in chunks and steps back,
// so long texts do not cost one call per byte.
std::string ReadZeroTerminated(TStream& stream) {
    std::string r;
    char buffer[256];
    for (;;) {
        const int64_t start = stream.Position();
        // The chunk usually reads past the terminator, so the stream must seek back: with the 0 at
        // index 10 of a chunk, 10 bytes are kept and the position becomes start + 11.
        const int64_t got = stream.Read(buffer, sizeof buffer);
        // Running out of data before any 0 byte counts as a short read of one byte.
        if (got <= 0) ThrowShortRead(1, start, stream.Size());
        const void* zero = std::memchr(buffer, 0, static_cast<size_t>(got));
        if (zero) {
            const int64_t n = static_cast<const char*>(zero) - buffer;
            r.append(buffer, static_cast<size_t>(n));
            stream.SetPosition(start + n + 1);
            return r;
        }
        r.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace

// ---- TStream ----

int64_t TStream::Remaining() const {
    // Clamped because a stream can be positioned past its end.
    return std::max<int64_t>(0, Size() - Position());
}

int64_t TStream::TargetPosition(int64_t offset, TSeekOrigin origin) const {
    int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent) base = Position();
    if (origin == TSeekOrigin::soEnd) base = Size();
    const int64_t target = base + offset;
    // Only a position before the start is refused; one past the end is returned as is.
    if (target < 0)
        throw EStreamError(TrMessage("rtl", "Stream seek error: position %1 is before the start",
                                     {std::to_string(target)}));
    return target;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count == 0) return;
    const int64_t at = Position();
    // A negative count and a read that returns fewer bytes both throw, reporting the position from
    // before the read.
    if (count < 0 || Read(buffer, count) != count) ThrowShortRead(count, at, Size());
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count == 0) return;
    if (count < 0 || Write(buffer, count) != count)
        throw EWriteError(TrMessage("rtl", "Stream write error: %1 bytes could not be written",
                                    {std::to_string(count)}));
}

std::string TStream::ReadBytes(int64_t count) {
    // The length is checked against what is left before the string is allocated, so a bogus length
    // from a damaged file fails without a huge allocation.
    if (count < 0 || count > Remaining()) ThrowShortRead(count, Position(), Size());
    std::string r(static_cast<size_t>(count), '\0');
    ReadBuffer(r.data(), count);
    return r;
}

void TStream::Skip(int64_t count) {
    // Skipping past the end throws instead of seeking beyond it.
    if (count < 0 || count > Remaining()) ThrowShortRead(count, Position(), Size());
    Seek(count, TSeekOrigin::soCurrent);
}

uint8_t TStream::ReadByte() {
    uint8_t b;
    ReadBuffer(&b, 1);
    return b;
}

uint16_t TStream::ReadUInt16() {
    uint8_t b[2];
    ReadBuffer(b, 2);
    // Numbers are little-endian whatever the host's byte order: bytes 0x34 0x12 read as 0x1234.
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint32_t TStream::ReadUInt32() {
    uint8_t b[4];
    ReadBuffer(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int64_t TStream::ReadInt64() {
    uint8_t b[8];
    ReadBuffer(b, 8);
    uint64_t v = 0;
    // Assembled from the last byte down, so b[0] ends as the lowest byte.
    for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
    return static_cast<int64_t>(v);
}

double TStream::ReadDouble() {
    // The double is the bit pattern of the 64-bit value, as WriteDouble stores it.
    return std::bit_cast<double>(ReadInt64());
}

void TStream::WriteUInt16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    WriteBuffer(b, 2);
}

void TStream::WriteUInt32(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    WriteBuffer(b, 4);
}

void TStream::WriteInt64(int64_t v) {
    uint8_t b[8];
    uint64_t u = static_cast<uint64_t>(v);
    // Lowest byte first, matching ReadInt64.
    for (uint8_t& x : b) x = static_cast<uint8_t>(u), u >>= 8;
    WriteBuffer(b, 8);
}

void TStream::WriteDouble(double v) {
    WriteInt64(std::bit_cast<int64_t>(v));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    // A count of 0 copies the whole source from its start rather than nothing; the returned count
    // is then the source size.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    // The whole count is checked before anything is written.
    if (count < 0 || count > source.Remaining())
        ThrowShortRead(count, source.Position(), source.Size());
    std::vector<char> buffer(static_cast<size_t>(std::min(count, kCopyChunk)));
    for (int64_t left = count; left > 0;) {
        const int64_t n = std::min(left, kCopyChunk);
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        left -= n;
    }
    return count;
}

// ---- TMemoryStream ----

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    // Reading at or past the end, or a non-positive count, returns 0 rather than throwing;
    // ReadBuffer turns that into an error.
    const int64_t n = std::min(count, Size() - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const int64_t end = position_ + count;
    // Writing past the end grows the data, zero-filling any gap left by seeking beyond the old
    // end.
    if (end > Size()) data_.resize(static_cast<size_t>(end), 0);
    std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Seeking past the end is allowed; the size only grows on the next Write.
    position_ = TargetPosition(offset, origin);
    return position_;
}

void TMemoryStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError(TrMessage("rtl", "Stream size cannot be negative"));
    data_.resize(static_cast<size_t>(size), 0);
    // Shrinking below the position pulls the position back to the new end.
    if (position_ > size) position_ = size;
}

void TMemoryStream::Clear() {
    data_.clear();
    // Releases the memory as well, not only the contents.
    data_.shrink_to_fit();
    position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    // Loading a stream into itself leaves it unchanged, position included.
    if (&source == this) return;
    source.SetPosition(0);
    // The source is read whole from its start into a separate vector and only then moved in, so a
    // failed read leaves the old contents and position intact.
    std::vector<uint8_t> data(static_cast<size_t>(source.Size()));
    source.ReadBuffer(data.data(), static_cast<int64_t>(data.size()));
    data_ = std::move(data);
    position_ = 0;
}

void TMemoryStream::SaveToStream(TStream& target) const {
    // Writes all the data, whatever the current position.
    target.WriteBuffer(data_.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
    TFileStream f(fileName, fmOpenRead);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
    // Flushing here makes a write failure throw instead of going unreported when the destructor
    // closes the file.
    f.Flush();
}

void TMemoryStream::SaveToFileSafely(const std::string& fileName) const {
    // QSaveFile writes to a temporary file and commit replaces fileName only once everything is
    // written, so a failed save leaves the existing file as it was.
    QSaveFile file(text::Cp936ToQString(fileName));
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(TrMessage("rtl", "Cannot create file \"%1\". %2",
                                      {fileName, text::QStringToCp936(file.errorString())}));
    const auto size = static_cast<qint64>(Size());
    // A short write and a failed commit both throw EWriteError.
    if (file.write(reinterpret_cast<const char*>(Memory()), size) != size || !file.commit()) {
        const std::string reason = text::QStringToCp936(file.errorString());
        file.cancelWriting();
        throw EWriteError(TrMessage("rtl", "Cannot write file \"%1\". %2", {fileName, reason}));
    }
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& cp936FileName, uint16_t mode)
    : fileName_(cp936FileName) {
    // The CP936 name is kept in fileName_ for error messages; Qt is given the Unicode form.
    Open(text::Cp936ToQString(cp936FileName), mode);
}

TFileStream::TFileStream(const QString& fileName, uint16_t mode)
    : fileName_(text::QStringToCp936(fileName)) {
    Open(fileName, mode);
}

TFileStream::~TFileStream() = default; // QFile closes and flushes

void TFileStream::Open(const QString& fileName, uint16_t mode) {
    file_ = std::make_unique<QFile>(fileName);
    // fmCreate creates or truncates and still allows reading back; otherwise an access mode of
    // fmOpenRead opens read-only and any other opens read-write.
    const bool create = (mode & fmCreate) == fmCreate;
    QIODevice::OpenMode open;
    if (create)
        open = QIODevice::ReadWrite | QIODevice::Truncate;
    else if ((mode & 3) == fmOpenRead)
        open = QIODevice::ReadOnly;
    else // writing in place must not empty the file first
        open = QIODevice::ReadWrite | QIODevice::ExistingOnly;

    QString reason;
    // A folder is refused with its own message before QFile tries to open it.
    if (QFileInfo(fileName).isDir())
        reason = QCoreApplication::translate("rtl", "It is a folder");
    else if (!file_->open(open))
        reason = file_->errorString();
    if (reason.isEmpty()) return;
    const std::string message =
        TrMessage("rtl", create ? "Cannot create file \"%1\". %2" : "Cannot open file \"%1\". %2",
                  {fileName_, text::QStringToCp936(reason)});
    // file_ is released before throwing, so a stream that failed to open holds no QFile.
    file_.reset();
    if (create) throw EFCreateError(message);
    throw EFOpenError(message);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
    if (count <= 0) return 0;
    const qint64 n = file_->read(static_cast<char*>(buffer), count);
    // A QFile error throws; a short count at the end of the file is returned for ReadBuffer to
    // judge.
    if (n < 0)
        throw EReadError(TrMessage("rtl", "Cannot read file \"%1\". %2",
                                   {fileName_, text::QStringToCp936(file_->errorString())}));
    return n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
    if (count <= 0) return 0;
    // Writing to a stream opened for reading throws with a clear message.
    if (!file_->isWritable())
        throw EWriteError(
            TrMessage("rtl", "Cannot write file \"%1\". It is open for reading", {fileName_}));
    const qint64 n = file_->write(static_cast<const char*>(buffer), count);
    // A failed write reports 0 bytes, which WriteBuffer turns into an EWriteError.
    return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t target = TargetPosition(offset, origin);
    if (!file_->seek(target))
        throw EStreamError(TrMessage("rtl", "Cannot seek in file \"%1\". %2",
                                     {fileName_, text::QStringToCp936(file_->errorString())}));
    return target;
}

int64_t TFileStream::Position() const {
    return file_->pos();
}

int64_t TFileStream::Size() const {
    return file_->size();
}

void TFileStream::SetSize(int64_t size) {
    if (size < 0) throw EStreamError(TrMessage("rtl", "Stream size cannot be negative"));
    if (!file_->resize(size))
        throw EWriteError(TrMessage("rtl", "Cannot resize file \"%1\". %2",
                                    {fileName_, text::QStringToCp936(file_->errorString())}));
}

void TFileStream::Flush() {
    // Read-only streams have nothing to flush and never throw here.
    if (file_->isWritable() && !file_->flush())
        throw EWriteError(TrMessage("rtl", "Cannot write file \"%1\". %2",
                                    {fileName_, text::QStringToCp936(file_->errorString())}));
}

// ---- string encodings ----

std::string frReadString(TStream& stream, int version) {
    // Before version 23 strings end at a 0 byte; from 23 on they are a 16-bit length, the bytes
    // and a 0 byte that is skipped unchecked, so "ab" is 02 00 'a' 'b' 00.
    if (version < 23) return ReadZeroTerminated(stream);
    const uint16_t n = stream.ReadUInt16();
    std::string s = stream.ReadBytes(n);
    stream.Skip(1); // the 0 byte
    return s;
}

void frWriteString(TStream& stream, std::string_view s) {
    // Always writes the version 23 form; a string over 65535 bytes throws before anything is
    // written.
    CheckWordLength(s, kMaxWordLength, "a string");
    stream.WriteUInt16(static_cast<uint16_t>(s.size()));
    stream.WriteBytes(s);
    stream.WriteByte(0);
}

std::string frReadNewString(TStream& stream) {
    return frReadString(stream, 23);
}

void frWriteNewString(TStream& stream, std::string_view s) {
    frWriteString(stream, s);
}

std::string frReadShortString(TStream& stream) {
    // A one-byte length then the bytes, with no terminator; the writer refuses strings over 255
    // bytes.
    return stream.ReadBytes(stream.ReadByte());
}

void frWriteShortString(TStream& stream, std::string_view s) {
    CheckWordLength(s, 0xFF, "a short string");
    stream.WriteByte(static_cast<uint8_t>(s.size()));
    stream.WriteBytes(s);
}

// A 16-bit length then the bytes, with no trailing 0 byte, unlike frReadString.
std::string frReadWordString(TStream& stream) {
    return stream.ReadBytes(stream.ReadUInt16());
}

void frWriteWordString(TStream& stream, std::string_view s) {
    CheckWordLength(s, kMaxWordLength, "a string");
    stream.WriteUInt16(static_cast<uint16_t>(s.size()));
    stream.WriteBytes(s);
}

void frReadMemo(TStream& stream, TStringList& lines, int version) {
    lines.Clear();
    if (version < 23) {
        const std::string all = ReadZeroTerminated(stream);
        size_t start = 0;
        // Old memos are one zero-terminated text split at '\r'; text after the last '\r' is a line
        // only when not empty, so "a\rb" and "a\rb\r" both give the lines a and b.
        for (size_t cr; (cr = all.find('\r', start)) != std::string::npos; start = cr + 1)
            lines.Add(std::string_view(all).substr(start, cr - start));
        if (start < all.size()) lines.Add(std::string_view(all).substr(start));
        return;
    }
    // The count only tells an empty list from a non-empty one; the
    // separators decide where the list ends.
    if (stream.ReadUInt16() == 0) {
        stream.Skip(1);
        return;
    }
    for (;;) {
        const uint16_t n = stream.ReadUInt16();
        lines.Add(stream.ReadBytes(n));
        // After each line a separator byte follows: 0 ends the list and any other value (the
        // writer uses 13) means another line comes.
        if (stream.ReadByte() == 0) return;
    }
}

void frWriteMemo(TStream& stream, const TStringList& lines) {
    // Every line is checked before any byte is written, so a too-long line leaves the stream
    // untouched.
    for (int i = 0; i < lines.Count(); ++i) CheckWordLength(lines[i], kMaxWordLength, "a line");
    // Readers go by the separators, so a count beyond 16 bits is capped
    // rather than wrapped (a wrapped 0 would read as an empty list).
    const int n = lines.Count();
    stream.WriteUInt16(static_cast<uint16_t>(std::min(n, 0xFFFF)));
    for (int i = 0; i < n; ++i) {
        stream.WriteUInt16(static_cast<uint16_t>(lines[i].size()));
        stream.WriteBytes(lines[i]);
        stream.WriteByte(i + 1 < n ? 13 : 0);
    }
    // An empty list is a count of 0 followed by one 0 byte, which frReadMemo skips.
    if (n == 0) stream.WriteByte(0);
}

} // namespace rtl
