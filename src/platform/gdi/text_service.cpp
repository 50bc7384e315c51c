/*
 * Measures and places CP936-encoded text for the canvas. MeasuredFont loads a Qt face for the
 * substituted family, plus optional half-width and Chinese fallback faces. It derives GDI-style
 * metrics from the face's OpenType tables and caches per-character advances at its em, measured at
 * kMeasureDpi. Layout and Width sum those advances, scale the total to a device DPI and add
 * spacing and justification, and Glyphs turns a laid-out run into Qt glyph runs, reordering
 * right-to-left lines with a reduced bidirectional algorithm. TextService hands out shared
 * MeasuredFont instances from a mutex-guarded cache keyed by name, em, weight, slant and metric
 * mode.
 */
#include "platform/gdi/text_service.h"

#include "platform/gdi/font_substitution.h"
#include "platform/text/cp936.h"

#include <QFont>
#include <QFontDatabase>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gdi {

namespace {

// Computes a*b/c rounded half away from zero, with a zero c giving 0. Example: 5*3/2 = 7.5 becomes
// (30+2)/4 = 8.
long long MulDiv64(long long a, long long b, long long c) {
    if (c == 0) return 0;
    const long long p = a * b;
    const long long q = (std::llabs(p) * 2 + std::llabs(c)) / (2 * std::llabs(c));
    return ((p < 0) != (c < 0)) ? -q : q;
}

// The clamp is symmetric at ±0x7FFFFFFF, so INT_MIN is never produced.
int ClampToInt(long long v) {
    return static_cast<int>(std::clamp<long long>(v, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

// Big-endian fields of an OpenType table; 0 past its end.
int U16(const QByteArray& table, int offset) {
    // A missing or short table reads as zeros. A missing head table therefore gives units-per-em
    // 0, and the fallbacks in LoadMetrics apply.
    if (offset < 0 || offset + 2 > table.size()) return 0;
    return (static_cast<unsigned char>(table[offset]) << 8) |
           static_cast<unsigned char>(table[offset + 1]);
}
int S16(const QByteArray& table, int offset) {
    const int v = U16(table, offset);
    return v >= 0x8000 ? v - 0x10000 : v;
}

int Round(double v) {
    return static_cast<int>(std::lround(v));
}

// A character's key: the byte, or lead * 256 + trail.
unsigned CodeAt(std::string_view text, std::size_t pos, std::size_t len) {
    // For a two-byte character, the lead becomes the high byte: bytes 0xB0 0xA1 give key 0xB0A1.
    const unsigned lead = static_cast<unsigned char>(text[pos]);
    return len == 2 ? (lead << 8) | static_cast<unsigned char>(text[pos + 1]) : lead;
}

// Turns a key back into its one or two CP936 bytes and converts them to a code point. A sequence
// that does not convert becomes '?', and a result outside the BMP is rebuilt from its surrogate
// pair.
char32_t Decode(unsigned code) {
    char bytes[2];
    std::size_t n = 0;
    if (code > 0xFF) bytes[n++] = static_cast<char>(code >> 8);
    bytes[n++] = static_cast<char>(code & 0xFF);
    const QString s = text::Cp936ToQString(std::string_view(bytes, n));
    if (s.isEmpty()) return U'?';
    if (s.size() >= 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[0], s[1]);
    return s[0].unicode();
}

bool IsControl(char32_t ch) {
    // C0 controls and DEL; FindGlyph measures these but never draws them.
    return ch < 0x20 || ch == 0x7F;
}

} // namespace

int MulDiv(int a, int b, int c) {
    return ClampToInt(MulDiv64(a, b, c));
}

// Splits extra among breaks blanks. Each blank gets extra/breaks, and the first |extra % breaks|
// blanks get one more in extra's direction. Example: extra 10 over 4 breaks gives 3, 3, 2, 2, and
// extra -10 gives -3, -3, -2, -2. Blanks past the count get 0.
int JustificationForBlank(int blankIndex, int extra, int breaks) {
    if (breaks <= 0 || blankIndex < 0 || blankIndex >= breaks) return 0;
    int pixels = extra / breaks;
    if (blankIndex < std::abs(extra % breaks)) pixels += extra < 0 ? -1 : 1;
    return pixels;
}

// --- Right-to-left reading ------------------------------------------------

VisualLine RightToLeftOrder(const std::vector<char32_t>& chars) {
    // Reduced bidi for one line at right-to-left paragraph level 1. Order holds the logical index
    // shown at each visual slot from the left, and Mirrored flags characters that need their
    // mirrored glyph. Embedding, override and isolate controls count only as strong types, and
    // Arabic numbers are treated like European ones.
    enum Type { L, R, EN, ES, ET, CS, NSM, BN, WS, ON, SEP };
    const std::size_t n = chars.size();
    std::vector<Type> t(n);
    std::vector<bool> resetToParagraph(n, false); // separators and whitespace (rule L1)
    for (std::size_t i = 0; i < n; ++i) {
        switch (QChar::direction(static_cast<char32_t>(chars[i]))) {
        case QChar::DirL:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
            t[i] = L;
            break;
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            t[i] = R;
            break;
        case QChar::DirEN:
        case QChar::DirAN:
            t[i] = EN;
            break;
        case QChar::DirES:
            t[i] = ES;
            break;
        case QChar::DirET:
            t[i] = ET;
            break;
        case QChar::DirCS:
            t[i] = CS;
            break;
        case QChar::DirNSM:
            t[i] = NSM;
            break;
        case QChar::DirBN:
            t[i] = BN;
            break;
        case QChar::DirWS:
            t[i] = WS;
            break;
        case QChar::DirB:
        case QChar::DirS:
            t[i] = SEP;
            break;
        default:
            t[i] = ON;
            break;
        }
    }
    // W1: a mark takes the type before it (the paragraph's R at the start).
    for (std::size_t i = 0; i < n; ++i)
        if (t[i] == NSM) t[i] = i == 0 ? R : t[i - 1];
    // W4: one separator between two numbers joins them.
    for (std::size_t i = 1; i + 1 < n; ++i)
        if ((t[i] == ES || t[i] == CS) && t[i - 1] == EN && t[i + 1] == EN) t[i] = EN;
    // W5: terminators next to a number belong to it.
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] != ET) continue;
        std::size_t j = i;
        while (j < n && t[j] == ET) ++j;
        // A run of terminators joins a number touching either end of it, so "5%" becomes all
        // number while a lone "%" becomes neutral.
        const bool number = (i > 0 && t[i - 1] == EN) || (j < n && t[j] == EN);
        for (std::size_t k = i; k < j; ++k) t[k] = number ? EN : ON;
        // Jumps past the run, so the loop's increment lands on j.
        i = j - 1;
    }
    // W6: other separators and terminators are neutral.
    for (Type& x : t)
        if (x == ES || x == ET || x == CS) x = ON;
    // W7: a number after left-to-right text is left-to-right.
    Type lastStrong = R;
    // lastStrong starts as R, the paragraph direction, so digits at the start of the line stay
    // numbers.
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] == L || t[i] == R) lastStrong = t[i];
        if (t[i] == EN && lastStrong == L) t[i] = L;
    }
    // N0: a bracket pair takes R when it encloses R (or a number), else L when
    // it encloses L and L comes before it.
    auto direction = [](Type x) { return x == L ? L : R; };
    // EN counts as strong, and through direction it counts as R, just as numbers do for neutrals.
    auto strong = [](Type x) { return x == L || x == R || x == EN; };
    {
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        std::vector<std::pair<char32_t, std::size_t>> open; // expected closer, position
        for (std::size_t i = 0; i < n; ++i) {
            if (t[i] != ON || !QChar::hasMirrored(chars[i])) continue;
            const QChar::Category category = QChar::category(chars[i]);
            if (category == QChar::Punctuation_Open) {
                // At most 63 openers are tracked; past that, pairing stops for the rest of the
                // line.
                if (open.size() >= 63) break;
                open.emplace_back(QChar::mirroredChar(chars[i]), i);
            } else if (category == QChar::Punctuation_Close) {
                // A closer matches the nearest open bracket of its kind. Openers above that one
                // are discarded unpaired, and a closer with no match is ignored. Example: in "( [
                // )" the ")" pairs with "(" and "[" is dropped.
                for (std::size_t k = open.size(); k > 0; --k) {
                    if (open[k - 1].first != chars[i]) continue;
                    pairs.emplace_back(open[k - 1].second, i);
                    open.resize(k - 1);
                    break;
                }
            }
        }
        // Sorting by opening position resolves an outer pair before the pairs inside it, so the
        // outer bracket can serve as their preceding strong type.
        std::sort(pairs.begin(), pairs.end());
        for (const auto& [first, last] : pairs) {
            bool insideR = false;
            bool insideL = false;
            for (std::size_t k = first + 1; k < last; ++k) {
                if (!strong(t[k])) continue;
                (direction(t[k]) == R ? insideR : insideL) = true;
            }
            Type resolved;
            if (insideR) {
                resolved = R;
            } else if (insideL) {
                // With no strong type before the bracket, the paragraph's R is used.
                Type before = R;
                for (std::size_t k = first; k > 0; --k) {
                    if (strong(t[k - 1])) {
                        before = direction(t[k - 1]);
                        break;
                    }
                }
                resolved = before == L ? L : R;
            } else {
                // Brackets enclosing no strong type stay neutral and are left to N1 and N2.
                continue;
            }
            t[first] = resolved;
            t[last] = resolved;
        }
    }
    // N1, N2: neutrals between two of the same direction take it, others R.
    for (std::size_t i = 0; i < n; ++i) {
        if (t[i] != WS && t[i] != ON && t[i] != BN && t[i] != SEP) continue;
        std::size_t j = i;
        while (j < n && (t[j] == WS || t[j] == ON || t[j] == BN || t[j] == SEP)) ++j;
        // The line edges count as R, the paragraph direction.
        const Type before = i == 0 ? R : direction(t[i - 1]);
        const Type after = j == n ? R : direction(t[j]);
        const Type resolved = before == after ? before : R;
        for (std::size_t k = i; k < j; ++k) {
            // Records which neutrals are whitespace-like, for rule L1, before their type is
            // overwritten.
            resetToParagraph[k] = t[k] == WS || t[k] == BN || t[k] == SEP;
            t[k] = resolved;
        }
        i = j - 1;
    }
    // I2: on the right-to-left paragraph level 1, L and numbers go to level 2.
    std::vector<int> level(n);
    // After resolution only L, R and EN remain, so anything that is not R sits at level 2.
    for (std::size_t i = 0; i < n; ++i) level[i] = t[i] == R ? 1 : 2;
    // L1: trailing whitespace goes back to the paragraph level.
    for (std::size_t i = n; i > 0 && resetToParagraph[i - 1]; --i) level[i - 1] = 1;

    VisualLine line;
    line.Order.resize(n);
    for (std::size_t i = 0; i < n; ++i) line.Order[i] = i;
    // L2: reverse the level-2 runs, then the whole line.
    for (std::size_t i = 0; i < n; ++i) {
        if (level[i] != 2) continue;
        std::size_t j = i;
        while (j < n && level[j] == 2) ++j;
        std::reverse(line.Order.begin() + static_cast<std::ptrdiff_t>(i),
                     line.Order.begin() + static_cast<std::ptrdiff_t>(j));
        i = j - 1;
    }
    // Example: A (R), b and c (L) have levels 1, 2, 2. Reversing the run gives 0, 2, 1, and
    // reversing the line gives 1, 2, 0. So b and c read left to right, with A at the right.
    std::reverse(line.Order.begin(), line.Order.end());
    line.Mirrored.resize(n);
    // Only level-1 characters mirror, so "(" inside right-to-left text is shown as ")".
    for (std::size_t i = 0; i < n; ++i)
        line.Mirrored[i] = level[i] == 1 && QChar::hasMirrored(static_cast<char32_t>(chars[i]));
    return line;
}

// --- MeasuredFont -----------------------------------------------------------

MeasuredFont::MeasuredFont(const Options& options) : options_(options) {
    // The em is clamped first, so every later division and table size sees a positive em.
    options_.Em = std::clamp(options_.Em, 1, TextService::kMaxEm);
    const int em = options_.Em;
    // Synthetic metrics with no face loaded. At em 20 this gives Descent 4, Ascent 16,
    // AveCharWidth 10 and MaxCharWidth 20.
    if (options_.FixedMetrics) {
        fixedPitch_ = true;
        metrics_.Height = em;
        metrics_.Descent = em / 5;
        metrics_.Ascent = em - metrics_.Descent;
        metrics_.AveCharWidth = (em + 1) / 2;
        metrics_.MaxCharWidth = em;
        underlinePos_ = em / 10.0;
        strikeOutPos_ = em * 0.3;
        lineThickness_ = std::max(1.0, em / 20.0);
        return;
    }
    LoadFaces();
    LoadMetrics();
    // Proportional fonts get a 256-slot advance cache, where -1 means unmeasured. Fixed-pitch
    // fonts compute advances from the em and never read it.
    if (!fixedPitch_) {
        singleAdvances_.assign(256, -1);
    }
}

MeasuredFont::~MeasuredFont() = default;

// faces_[0] is always pushed, even when it is invalid, so later code indexes it without checks.
// Kerning is off and font merging is disabled, so each face reports only its own glyphs and
// FindGlyph chooses the face itself.
void MeasuredFont::LoadFaces() {
    const FontSubstitute sub = SubstituteFont(std::string_view(options_.Name));
    fixedPitch_ = sub.FixedPitch;
    auto load = [&](const QString& family, QFontDatabase::WritingSystem system) {
        QFont font(family);
        font.setPixelSize(std::max(1, options_.Em));
        font.setWeight(options_.Bold ? QFont::Bold : QFont::Normal);
        font.setItalic(options_.Italic);
        font.setKerning(false);
        font.setStyleStrategy(QFont::NoFontMerging);
        QRawFont raw = QRawFont::fromFont(font, system);
        if (raw.isValid()) raw.setPixelSize(options_.Em);
        return raw;
    };
    faces_.push_back(load(sub.Family, QFontDatabase::Any));
    // A half-width face exists only for fixed-pitch substitutes, and FindGlyph tries it first for
    // single-byte characters.
    if (fixedPitch_ && !sub.HalfWidthFamily.isEmpty()) {
        QRawFont half = load(sub.HalfWidthFamily, QFontDatabase::Any);
        if (half.isValid()) {
            halfWidthFace_ = static_cast<int>(faces_.size());
            faces_.push_back(half);
        }
    }
    const QString fallback = ChineseFallbackFamily();
    // The Chinese fallback is appended unless face 0 already is that family, in which case face 0
    // serves as the fallback.
    if (!faces_[0].isValid() || faces_[0].familyName() != fallback) {
        QRawFont cjk = load(fallback, QFontDatabase::SimplifiedChinese);
        if (cjk.isValid()) {
            fallbackFace_ = static_cast<int>(faces_.size());
            faces_.push_back(cjk);
        }
    } else {
        fallbackFace_ = 0;
    }
}

// Builds GDI-style metrics at the em from the face's OpenType tables, preferring values from the
// substitution entry. Byte offsets used: head 18 is units per em. OS/2 2 is average width, 28
// strike-out position, and 74 and 76 the Windows ascent and descent. hhea 4, 6 and 8 are ascender,
// descender and line gap, and 10 the maximum advance. post 8 and 10 are underline position and
// thickness.
void MeasuredFont::LoadMetrics() {
    const FontSubstitute sub = SubstituteFont(std::string_view(options_.Name));
    const int em = options_.Em;
    const QRawFont& face = faces_[0];
    QByteArray head, hhea, os2, post;
    if (face.isValid()) {
        head = face.fontTable("head");
        hhea = face.fontTable("hhea");
        os2 = face.fontTable("OS/2");
        post = face.fontTable("post");
    }
    int upem = U16(head, 18);
    if (upem <= 0 && face.isValid()) upem = static_cast<int>(face.unitsPerEm());
    if (upem <= 0) upem = 1000;
    // k converts font units to em pixels; with 1000 units per em and em 20 it is 0.02.
    const double k = double(em) / upem;
    // The size checks cover the last field read from each table, so every read below stays inside
    // it.
    const bool haveOs2 = os2.size() >= 78;
    const bool haveHhea = hhea.size() >= 12;

    TTextMetric& m = metrics_;
    if (sub.Ascent > 0) {
        m.Ascent = Round(em * sub.Ascent);
        m.Descent = Round(em * sub.Descent);
    } else if (haveOs2) {
        // What the old device used: the Windows ascent and descent of the face.
        m.Ascent = Round(U16(os2, 74) * k);
        m.Descent = Round(U16(os2, 76) * k);
        if (haveHhea) {
            // External leading is the line gap minus what the Windows extents add over ascender
            // minus descender. Example: winAscent 900, winDescent 300, ascender 800, descender
            // -200 and line gap 100 give 100 - (1200 - 1000) = -100, which is clamped to 0.
            const int gap =
                S16(hhea, 8) - ((U16(os2, 74) + U16(os2, 76)) - (S16(hhea, 4) - S16(hhea, 6)));
            m.ExternalLeading = std::max(0, Round(gap * k));
        }
    } else if (face.isValid()) {
        m.Ascent = Round(face.ascent());
        m.Descent = Round(face.descent());
        m.ExternalLeading = std::max(0, Round(face.leading()));
    } else {
        m.Descent = em / 5;
        m.Ascent = em - m.Descent;
    }
    m.Height = m.Ascent + m.Descent;
    // Internal leading is the part of the cell beyond the em: Height 24 at em 20 gives 4.
    m.InternalLeading = std::max(0, m.Height - em);
    if (sub.AveCharWidth > 0) {
        m.AveCharWidth = Round(em * sub.AveCharWidth);
    } else if (haveOs2) {
        m.AveCharWidth = Round(S16(os2, 2) * k);
    } else {
        m.AveCharWidth = face.isValid() ? Round(face.averageCharWidth()) : (em + 1) / 2;
    }
    if (fixedPitch_) {
        // In fixed pitch the widest character is a double-byte one, one em wide.
        m.MaxCharWidth = em;
    } else if (haveHhea) {
        m.MaxCharWidth = Round(U16(hhea, 10) * k);
    } else {
        m.MaxCharWidth = face.isValid() ? Round(face.maxCharWidth()) : em;
    }

    // The post table stores the underline below the baseline as a negative value, so the sign is
    // flipped. A zero or negative thickness falls back to em/20.
    underlinePos_ = post.size() >= 12 ? -S16(post, 8) * k : em / 10.0;
    lineThickness_ = post.size() >= 12 ? U16(post, 10) * k : em / 20.0;
    if (lineThickness_ <= 0) lineThickness_ = em / 20.0;
    strikeOutPos_ = haveOs2 && S16(os2, 28) > 0 ? S16(os2, 28) * k : em * 0.3;
}

// Tries the half-width face (single-byte only), then face 0, then the fallback, taking the first
// face that gives a non-zero glyph index, together with its design advance. Other characters take
// face 0's missing-glyph advance. Controls, or any character when face 0 is invalid, get kNoFace:
// they are measured but not drawn.
MeasuredFont::Glyph MeasuredFont::FindGlyph(char32_t ch, bool singleByte) const {
    Glyph glyph;
    std::vector<int> order;
    if (singleByte && halfWidthFace_ >= 0) order.push_back(halfWidthFace_);
    order.push_back(0);
    if (fallbackFace_ > 0) order.push_back(fallbackFace_);
    const QString s = QString::fromUcs4(&ch, 1);
    if (!IsControl(ch)) {
        for (int f : order) {
            const QRawFont& face = faces_[static_cast<std::size_t>(f)];
            if (!face.isValid()) continue;
            const QList<quint32> indexes = face.glyphIndexesForString(s);
            if (indexes.isEmpty() || indexes[0] == 0) continue;
            glyph.Face = static_cast<std::uint8_t>(f);
            glyph.Index = indexes[0];
            const QList<QPointF> advances =
                face.advancesForGlyphIndexes(indexes.mid(0, 1), QRawFont::UseDesignMetrics);
            glyph.Advance = advances.isEmpty() ? 0 : advances[0].x();
            return glyph;
        }
    }
    // No face has it: the missing-glyph box, measured but not drawn for controls.
    const QRawFont& face = faces_[0];
    if (face.isValid()) {
        const QList<QPointF> advances =
            face.advancesForGlyphIndexes(QList<quint32>{0}, QRawFont::UseDesignMetrics);
        glyph.Advance = advances.isEmpty() ? 0 : advances[0].x();
    }
    glyph.Face = IsControl(ch) || !face.isValid() ? kNoFace : 0;
    glyph.Index = 0;
    return glyph;
}

// The caller holds mutex_. A key above 0xFF is double-byte, so the half-width face is skipped for
// it.
const MeasuredFont::Glyph& MeasuredFont::GlyphLocked(unsigned code) const {
    auto it = glyphs_.find(code);
    if (it != glyphs_.end()) return it->second;
    return glyphs_.emplace(code, FindGlyph(Decode(code), code <= 0xFF)).first->second;
}

// In fixed pitch, double-byte characters advance one em and single-byte ones (em+1)/2, e.g. 8 at
// em 15. Otherwise the rounded glyph advance fills a lazy slot. The double-byte table covers lead
// bytes 0x81 to 0xFE, 126 rows of 256.
int MeasuredFont::AdvanceLocked(unsigned code) const {
    if (fixedPitch_) return code > 0xFF ? options_.Em : (options_.Em + 1) / 2;
    int* slot;
    if (code <= 0xFF) {
        slot = &singleAdvances_[code];
    } else {
        if (doubleAdvances_.empty()) doubleAdvances_.assign(126 * 256, -1);
        slot = &doubleAdvances_[((code >> 8) - 0x81) * 256 + (code & 0xFF)];
    }
    // Negative advances become 0, so the -1 sentinel is never returned.
    if (*slot < 0) *slot = std::max(0, Round(GlyphLocked(code).Advance));
    return *slot;
}

// Fixed-pitch fonts read no cache, so only the proportional path takes the lock.
int MeasuredFont::CharAdvance(std::string_view text, std::size_t pos) const {
    if (pos >= text.size()) return 0;
    const std::size_t len = text::CharLength(text, pos);
    const unsigned code = CodeAt(text, pos, len);
    if (fixedPitch_) return len == 2 ? options_.Em : (options_.Em + 1) / 2;
    std::lock_guard lock(mutex_);
    return AdvanceLocked(code);
}

// Each position is the scaled sum of all earlier logical advances plus the spacing added after
// earlier characters, so rounding never accumulates. Example: two advances of 7 at a DPI twice
// kMeasureDpi give positions 0 and 14 and width 28. A CharExtra of 1 makes them 0 and 15, with
// width 30.
void MeasuredFont::Layout(std::string_view text, const TextSpacing& spacing, int dpi,
                          TextRun& run) const {
    run.Clear();
    run.Offsets.reserve(text.size());
    run.Positions.reserve(text.size());
    long long logical = 0; // sum of the logical advances so far
    long long extras = 0;  // device pixels of spacing so far
    int blank = 0;
    // The lock is needed only for the proportional caches.
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!fixedPitch_) lock.lock();
    const int half = (options_.Em + 1) / 2;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = text::CharLength(text, pos);
        run.Offsets.push_back(static_cast<std::uint32_t>(pos));
        run.Positions.push_back(ClampToInt(MulDiv64(logical, dpi, kMeasureDpi) + extras));
        if (fixedPitch_) {
            logical += len == 2 ? options_.Em : half;
        } else {
            logical += AdvanceLocked(CodeAt(text, pos, len));
        }
        extras += spacing.CharExtra;
        // Only single-byte spaces count as breaks, numbered in order for JustificationForBlank.
        if (len == 1 && text[pos] == ' ' && spacing.JustifyBreaks > 0)
            extras += JustificationForBlank(blank++, spacing.JustifyExtra, spacing.JustifyBreaks);
        pos += len;
    }
    run.Width = ClampToInt(MulDiv64(logical, dpi, kMeasureDpi) + extras);
}

TextRun MeasuredFont::Layout(std::string_view text, const TextSpacing& spacing, int dpi) const {
    TextRun run;
    Layout(text, spacing, dpi, run);
    return run;
}

// Same sum as Layout, without recording positions, so it matches Layout's run.Width for the same
// text, spacing and DPI.
int MeasuredFont::Width(std::string_view text, const TextSpacing& spacing, int dpi) const {
    long long logical = 0;
    long long extras = 0;
    int blank = 0;
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!fixedPitch_) lock.lock();
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = text::CharLength(text, pos);
        if (fixedPitch_) {
            logical += len == 2 ? options_.Em : (options_.Em + 1) / 2;
        } else {
            logical += AdvanceLocked(CodeAt(text, pos, len));
        }
        extras += spacing.CharExtra;
        if (len == 1 && text[pos] == ' ' && spacing.JustifyBreaks > 0)
            extras += JustificationForBlank(blank++, spacing.JustifyExtra, spacing.JustifyBreaks);
        pos += len;
    }
    return ClampToInt(MulDiv64(logical, dpi, kMeasureDpi) + extras);
}

// The caller holds mutex_. Copies of a face are cached per pixel size in 1/64-pixel steps, and the
// whole cache is dropped once it holds more than 64 entries.
QRawFont MeasuredFont::SizedFace(std::uint8_t face, double pixelSize) const {
    const std::pair<int, long long> key{face, std::llround(pixelSize * 64)};
    auto it = sized_.find(key);
    if (it != sized_.end()) return it->second;
    if (sized_.size() > 64) sized_.clear();
    QRawFont raw = faces_[face];
    raw.setPixelSize(pixelSize);
    return sized_.emplace(key, raw).first->second;
}

// Turns a laid-out run into one Qt glyph run per face, placed on the baseline. Cell starts are in
// along-axis device pixels, and dividing by xScale expresses them in units of the axis pixelSize
// is measured on. No faces, an empty run or a non-positive size return nothing, and a non-positive
// xScale is taken as 1.
PlacedGlyphs MeasuredFont::Glyphs(std::string_view text, const TextRun& run, double pixelSize,
                                  double baseline, double xScale, bool rightToLeft) const {
    PlacedGlyphs placed;
    if (faces_.empty() || run.Count() == 0 || pixelSize <= 0) return placed;
    if (xScale <= 0) xScale = 1.0;
    std::lock_guard lock(mutex_);
    const std::size_t n = run.Count();
    std::vector<unsigned> codes(n);
    std::vector<std::size_t> lengths(n);
    for (std::size_t i = 0; i < n; ++i) {
        lengths[i] = text::CharLength(text, run.Offsets[i]);
        codes[i] = CodeAt(text, run.Offsets[i], lengths[i]);
    }
    // Cell starts, in the order the characters are shown.
    std::vector<double> cellStart(n);
    VisualLine visual;
    // Right-to-left cells are laid out again in visual order from x 0, each moving x on by
    // run.Advance of its logical index.
    if (rightToLeft) {
        std::vector<char32_t> chars(n);
        for (std::size_t i = 0; i < n; ++i) chars[i] = Decode(codes[i]);
        visual = RightToLeftOrder(chars);
        int x = 0;
        for (std::size_t k : visual.Order) {
            cellStart[k] = x;
            x += run.Advance(k);
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) cellStart[i] = run.Positions[i];
    }

    const double scale = pixelSize / options_.Em; // device pixels (across) per logical pixel
    std::vector<QList<quint32>> indexes(faces_.size());
    std::vector<QList<QPointF>> positions(faces_.size());
    for (std::size_t i = 0; i < n; ++i) {
        Glyph glyph;
        // Mirrored characters bypass the glyph cache, because the cache is keyed by the unmirrored
        // code.
        if (rightToLeft && visual.Mirrored[i]) {
            glyph = FindGlyph(QChar::mirroredChar(static_cast<char32_t>(Decode(codes[i]))),
                              lengths[i] == 1);
        } else {
            glyph = GlyphLocked(codes[i]);
        }
        if (glyph.Face == kNoFace) continue;
        double x = cellStart[i] / xScale;
        // In fixed pitch, a glyph narrower than its cell is centred: a 6-pixel glyph in a 10-pixel
        // cell moves right by 2.
        if (fixedPitch_) {
            const double cell = AdvanceLocked(codes[i]) * scale;
            const double own = glyph.Advance * scale;
            if (own < cell) x += (cell - own) / 2;
        }
        indexes[glyph.Face].append(glyph.Index);
        positions[glyph.Face].append(QPointF(x, baseline));
    }
    for (std::size_t f = 0; f < faces_.size(); ++f) {
        if (indexes[f].isEmpty()) continue;
        QGlyphRun glyphRun;
        glyphRun.setRawFont(SizedFace(static_cast<std::uint8_t>(f), pixelSize));
        glyphRun.setGlyphIndexes(indexes[f]);
        glyphRun.setPositions(positions[f]);
        placed.Runs.push_back(glyphRun);
    }
    return placed;
}

// --- TextService ------------------------------------------------------------

TextService& TextService::Instance() {
    // A function-local static: built on first use, and that initialisation is thread-safe.
    static TextService service;
    return service;
}

// Fonts are shared by key under mutex_. Once 256 are cached, every entry held only by the cache is
// dropped before adding a new one; if all are in use, the cache grows past 256.
FontHandle TextService::Get(const MeasuredFont::Options& options) {
    const auto key = std::make_tuple(options.Name, options.Em, options.Bold, options.Italic,
                                     options.FixedMetrics);
    std::lock_guard lock(mutex_);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    // Zooming and odd sizes make new fonts; forget the ones nobody holds.
    if (fonts_.size() >= 256) {
        for (auto i = fonts_.begin(); i != fonts_.end();) {
            if (i->second.use_count() == 1) {
                i = fonts_.erase(i);
            } else {
                ++i;
            }
        }
    }
    FontHandle font = std::make_shared<const MeasuredFont>(options);
    fonts_.emplace(key, font);
    return font;
}

FontHandle TextService::Font(std::string_view cp936Name, int em, bool bold, bool italic) {
    MeasuredFont::Options options;
    options.Name = std::string(cp936Name);
    options.Em = std::clamp(em, 1, kMaxEm);
    options.Bold = bold;
    options.Italic = italic;
    return Get(options);
}

FontHandle TextService::FixedMetricsFont(int em) {
    MeasuredFont::Options options;
    // The empty name and the FixedMetrics flag in the key keep this apart from any proportional
    // font of the same em.
    options.Name = {};
    options.Em = std::clamp(em, 1, kMaxEm);
    options.FixedMetrics = true;
    return Get(options);
}

// Finds the em whose cell height is cellHeight by scaling a probe measured at em 1000. Example: a
// probe Height of 1200 and cellHeight 24 give 24*1000/1200 = 20. Non-positive heights give 1, and
// a zero probe cell takes cellHeight as the em.
int TextService::EmForCellHeight(std::string_view cp936Name, bool bold, bool italic, int cellHeight,
                                 bool fixedMetrics) {
    if (cellHeight <= 0) return 1;
    // The cell grows in proportion to the em; measure it on a large em.
    constexpr int kProbe = 1000;
    const FontHandle probe =
        fixedMetrics ? FixedMetricsFont(kProbe) : Font(cp936Name, kProbe, bold, italic);
    const int cell = probe->Metrics().Height;
    const long long em = cell > 0 ? MulDiv64(cellHeight, kProbe, cell) : cellHeight;
    return static_cast<int>(std::clamp<long long>(em, 1, kMaxEm));
}

// Same order of cases as Canvas::LogicalCharHeight, but with no DPI: a negative Height is the em
// directly, and Size is converted from points at kMeasureDpi. INT32_MIN maps to kMaxEm because
// negating it would overflow.
FontHandle TextService::Font(const TFont& font) {
    int em = 12; // the default character height
    if (font.Height < 0) {
        em = font.Height == INT32_MIN ? kMaxEm : -font.Height;
    } else if (font.Height > 0) {
        em = EmForCellHeight(font.Name, font.Bold, font.Italic, font.Height);
    } else if (font.Size > 0) {
        em = ClampToInt(MulDiv64(font.Size, kMeasureDpi, 72));
    } else if (font.Size < 0) {
        em = EmForCellHeight(
            font.Name, font.Bold, font.Italic,
            ClampToInt(MulDiv64(-static_cast<long long>(font.Size), kMeasureDpi, 72)));
    }
    // Font clamps the em to 1..kMaxEm.
    return Font(font.Name, em, font.Bold, font.Italic);
}

} // namespace gdi
