/*
 * Reads and writes a template gallery stream laid out as a description memo, a 32-bit absolute
 * offset to the pages, a byte flag for a picture, the picture bytes, then the report pages. Saving
 * reserves the offset as zero and patches it once the picture has been written. Loading reads the
 * header, checks the offset, and either reads the picture or jumps to the offset. Each entry point
 * sets the engine's stream version to the gallery version before it touches the stream.
 */
#include "report/model/template_gallery.h"
#include "report/model/stream_versions.h"

#include "report/core/process_state.h"

namespace {

constexpr int kGalleryVersion = frStreamVersionCurrent;

} // namespace

TfrTemplateGalleryHeader frReadTemplateGalleryHeader(rtl::TStream& stream) {
    frEngine().Version = kGalleryVersion;
    TfrTemplateGalleryHeader header;
    rtl::frReadMemo(stream, header.Description, kGalleryVersion);
    const int64_t after = stream.ReadInt32();
    const uint8_t hasPicture = stream.ReadByte();
    // The offset must lie between the current position and the stream end, so the picture length
    // is never negative. For example, at position 40 in a 100-byte stream, an offset of 120
    // throws.
    if (after < stream.Position() || after > stream.Size())
        throw rtl::EReadError("Gallery picture outside the stream");
    header.PagesPosition = after;
    if (hasPicture)
        header.Picture = stream.ReadBytes(after - stream.Position());
    else
        stream.SetPosition(after);
    return header;
}

TfrLoadResult frLoadTemplateGallery(TfrReport& report, rtl::TStream& stream) {
    SetCurReport(&report);
    // The callback consumes the description and picture, so the body reader starts at the pages;
    // the parsed header itself is discarded.
    return report.ReadTemplateBody(stream, false, [](rtl::TStream& s) {
        frReadTemplateGalleryHeader(s);
        frEngine().Version = kGalleryVersion;
    });
}

void frSaveTemplateGallery(TfrReport& report, rtl::TStream& stream,
                           const rtl::TStringList& description, const std::string& picture) {
    frEngine().Version = kGalleryVersion;
    rtl::frWriteMemo(stream, description);
    // The pages' start isn't known until the picture is written, so a zero is reserved here and
    // overwritten below. The position then returns to the end so the pages follow the picture.
    const int64_t placeholder = stream.Position();
    stream.WriteInt32(0);
    stream.WriteByte(picture.empty() ? 0 : 1);
    stream.WriteBytes(picture);
    const int64_t after = stream.Position();
    stream.SetPosition(placeholder);
    stream.WriteInt32(static_cast<int32_t>(after));
    stream.SetPosition(after);
    SetCurReport(&report);
    report.Pages->SaveToStream(stream);
}

TfrLoadResult frLoadTemplateGalleryFile(TfrReport& report, const std::string& fileName) {
    rtl::TFileStream stream(fileName, rtl::fmOpenRead);
    return frLoadTemplateGallery(report, stream);
}

void frSaveTemplateGalleryFile(TfrReport& report, const std::string& fileName,
                               const rtl::TStringList& description, const std::string& picture) {
    // The whole gallery is built in memory, so an exception while writing the pages happens before
    // the file is touched.
    rtl::TMemoryStream bytes;
    frSaveTemplateGallery(report, bytes, description, picture);
    bytes.SaveToFileSafely(fileName);
}
