#pragma once
// The font names of the PDF files Qt writes, mended after the file is
// written: Qt embeds only the glyphs a document uses and names each font's
// descriptor with a subset tag ("QABCDE+Name"), but leaves the tag off the
// fonts' BaseFont, so readers take the subsets for whole fonts; and its
// ToUnicode maps name a glyph that a radical shares with an ideograph by the
// radical, so copied or searched text does not read as it was printed.

#include <QString>

#include <string>
#include <string_view>

namespace print {

// The ideograph a CJK radical code point stands for (U+2F00-U+2FD5 and
// the radicals of U+2E80-U+2EF3 the fonts draw as ideographs), or 0. Fonts draw both with one
// glyph, and the PDF writer names such a glyph by its lowest code point, the
// radical; text copied from or searched in the file must give the ideograph.
char16_t UnifiedIdeographOfRadical(char16_t codePoint);

// A ToUnicode map with every radical destination named by its ideograph.
// Only destinations change (bfchar: after the source code; bfrange: the
// array entries, or the start of a one-code range), and each keeps its four
// hex digits, so nothing in the file moves.
std::string UnifyRadicals(std::string_view cmap);

// Puts each descriptor's tagged name on the BaseFont entries of that font
// and moves the cross-reference table's offsets by what was inserted;
// unifies the radicals of the ToUnicode maps. True when the file was
// rewritten. A file it cannot follow (no single classic cross-reference
// table, a name with two tags) is left as it is: it prints the same either
// way.
bool TagSubsetFonts(const QString& fileName);

} // namespace print
