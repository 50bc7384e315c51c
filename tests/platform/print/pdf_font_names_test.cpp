// The pass over the PDF files we write: subset tags on the BaseFont names,
// radicals named by their ideographs, the cross-reference table moved with
// what was inserted. Hand-made files show each rule; a file Qt writes is read
// back with pdffonts and pdftotext.

#include "platform/print/pdf_font_names.h"
#include "platform/print/test_cups.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRawFont>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

void WriteFile(const QString& name, const std::string& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A PDF of numbered objects with a classic cross-reference table.
std::string MakePdf(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Every table entry points at its object, and startxref at the table.
void ExpectTableFollowsObjects(const std::string& pdf) {
    const size_t startxref = pdf.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const size_t xref = std::stoul(pdf.substr(startxref + 10));
    ASSERT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    size_t line = pdf.find('\n', pdf.find('\n', xref) + 1) + 1; // past "xref" and "0 n"
    line = pdf.find('\n', line) + 1;                            // past the free entry
    for (int object = 1; pdf.compare(line, 7, "trailer") != 0; ++object) {
        const size_t offset = std::stoul(pdf.substr(line, 10));
        const std::string header = std::to_string(object) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offset, header.size(), header), 0) << "object " << object;
        EXPECT_EQ(pdf.compare(line + 10, 10, " 00000 n \n"), 0);
        line += 20;
    }
}

const char* const kToUnicode = "<< /Length 0 >>\nstream\n"
                               "begincmap\n"
                               "2 beginbfchar\n"
                               "<0001> <2F54>\n"
                               "<0002> <0041>\n"
                               "endbfchar\n"
                               "3 beginbfrange\n"
                               "<0003> <0003> <2f54>\n"
                               "<0004> <0005> <2F54>\n"
                               "<0006> <0007> [<2F54> <2E8F>]\n"
                               "endbfrange\n"
                               "endcmap\n"
                               "endstream";

TEST(PdfFontNames, TagsBaseFontsUnifiesRadicalsAndMovesTheTable) {
    QTemporaryDir dir;
    const QString name = dir.filePath("fonts.pdf");
    const std::string before = MakePdf({
        "<< /Type /FontDescriptor /FontName /QABCDE+Face >>",
        "<< /Type /Font /BaseFont /Face /FontDescriptor 1 0 R /ToUnicode 4 0 R >>",
        "<< /Type /Font /BaseFont /Other >>", // no descriptor with a tag: left
        kToUnicode,
        "<< /Type /Font /BaseFont /Face >>",
    });
    WriteFile(name, before);
    ASSERT_TRUE(print::TagSubsetFonts(name));
    const std::string after = ReadFile(name);

    EXPECT_EQ(after.size(), before.size() + 2 * 7); // two BaseFonts tagged
    EXPECT_NE(after.find("2 0 obj\n<< /Type /Font /BaseFont /QABCDE+Face /FontDescriptor"),
              std::string::npos);
    EXPECT_NE(after.find("5 0 obj\n<< /Type /Font /BaseFont /QABCDE+Face >>"), std::string::npos);
    EXPECT_NE(after.find("/BaseFont /Other >>"), std::string::npos);
    // Destinations only; a range of several codes keeps its start (the
    // codes after it would run on from the ideograph instead).
    EXPECT_NE(after.find("<0001> <6C34>\n<0002> <0041>\n"), std::string::npos);
    EXPECT_NE(after.find("<0003> <0003> <6C34>\n"), std::string::npos);
    EXPECT_NE(after.find("<0004> <0005> <2F54>\n"), std::string::npos);
    EXPECT_NE(after.find("<0006> <0007> [<6C34> <5C23>]\n"), std::string::npos);
    ExpectTableFollowsObjects(after);
}

TEST(PdfFontNames, AFileItCannotFollowIsLeftAsItIs) {
    QTemporaryDir dir;
    const QString name = dir.filePath("left.pdf");
    const std::string twoTags = MakePdf({
        "<< /Type /FontDescriptor /FontName /QABCDE+Face >>",
        "<< /Type /FontDescriptor /FontName /QFGHIJ+Face >>",
        "<< /Type /Font /BaseFont /Face >>",
    });
    std::string noTable = MakePdf({
        "<< /Type /FontDescriptor /FontName /QABCDE+Face >>",
        "<< /Type /Font /BaseFont /Face >>",
    });
    noTable.erase(noTable.rfind("startxref"));
    std::string badEntry = MakePdf({
        "<< /Type /FontDescriptor /FontName /QABCDE+Face >>",
        "<< /Type /Font /BaseFont /Face >>",
    });
    badEntry[badEntry.find(" 00000 n") - 1] = 'x';
    const std::string untagged = MakePdf({
        "<< /Type /FontDescriptor /FontName /Face >>",
        "<< /Type /Font /BaseFont /Face >>",
    });
    for (const std::string& bytes : {twoTags, noTable, badEntry, untagged, std::string()}) {
        WriteFile(name, bytes);
        EXPECT_FALSE(print::TagSubsetFonts(name));
        EXPECT_EQ(ReadFile(name), bytes);
    }
    EXPECT_FALSE(print::TagSubsetFonts(dir.filePath("missing.pdf")));
}

QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(PdfFontNames, QtsPdfReadsBackAsPrintedWithSubsetNames) {
    for (const char* tool : {"pdffonts", "pdftotext"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " missing";
    testcups::EnsureGuiApp();
    QTemporaryDir dir;
    const QString name = dir.filePath("qt.pdf");
    // Glyphs these faces share with radicals.
    const QString text = QStringLiteral("风水户口 ABC");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(name);
        QPainter painter(&printer);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(200);
        painter.setFont(font);
        painter.drawText(300, 600, text);
    }
    ASSERT_TRUE(print::TagSubsetFonts(name));
    const QStringList fonts = RunTool("pdffonts", {name}).split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2); // header, rule, fonts
    for (qsizetype i = 2; i < fonts.size(); ++i)
        EXPECT_TRUE(fonts[i].section(' ', 0, 0).contains('+')) << fonts[i].toStdString();
    EXPECT_EQ(RunTool("pdftotext", {name, "-"}).trimmed(), text);
}

// The radical table against a real CJK font: each radical is drawn with the
// very glyph of the ideograph it is mapped to, which is why the PDF writer
// confuses them, and each mapped ideograph is a unified one.
TEST(RadicalIdeographs, EachRadicalSharesItsGlyphWithItsIdeograph) {
    testcups::EnsureGuiApp();
    QFont sc(QStringLiteral("Noto Sans CJK SC"));
    sc.setPixelSize(16);
    const QRawFont font = QRawFont::fromFont(sc);
    if (!font.isValid() || font.familyName() != QStringLiteral("Noto Sans CJK SC"))
        GTEST_SKIP() << "no Noto Sans CJK SC here";
    // Which ideograph each glyph draws (the unified block).
    QString ideographs;
    for (char16_t c = 0x4E00; c <= 0x9FFF; ++c) ideographs += QChar(c);
    std::map<quint32, char16_t> ideographOfGlyph;
    const QList<quint32> ideographGlyphs = font.glyphIndexesForString(ideographs);
    for (qsizetype i = 0; i < ideographGlyphs.size(); ++i)
        if (ideographGlyphs[i])
            ideographOfGlyph.emplace(ideographGlyphs[i], ideographs[i].unicode());
    int shared = 0;
    for (char32_t radical = 0x2E80; radical < 0x2FE0; ++radical) {
        const char16_t ideograph = print::UnifiedIdeographOfRadical(static_cast<char16_t>(radical));
        SCOPED_TRACE(static_cast<int>(radical));
        const QList<quint32> glyph =
            font.glyphIndexesForString(QString(QChar(static_cast<char16_t>(radical))));
        ASSERT_EQ(glyph.size(), 1);
        // A radical drawn with an ideograph's glyph must be named by it.
        if (glyph[0] == 0 || !ideographOfGlyph.count(glyph[0])) continue;
        ++shared;
        EXPECT_EQ(font.glyphIndexesForString(QString(QChar(ideograph))).value(0), glyph[0])
            << "mapped to " << static_cast<int>(ideograph) << " shares with "
            << static_cast<int>(ideographOfGlyph[glyph[0]]);
    }
    EXPECT_GT(shared, 200);
    EXPECT_EQ(print::UnifiedIdeographOfRadical(u'水'), 0);
    EXPECT_EQ(print::UnifiedIdeographOfRadical(u'A'), 0);
}

} // namespace
