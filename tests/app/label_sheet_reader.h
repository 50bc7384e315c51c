#pragma once
// The labels of a PDF of the A4 sheet template (Print.frf), read as a user
// would check them: each label cut out of pdftoppm's pages and scanned by
// zbarimg, its name line read by pdftotext, in sheet order.

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

inline QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One label of the A4 sheet (3 x 9 labels of 63.5 x 29.6 mm, 66 mm apart
// across, centred): what the scanner and the text reader find in it.
struct Label {
    QString Code; // empty: no barcode found
    QString Name;
    // Names compare without blanks (text readers split words where the
    // script changes).
    bool operator==(const Label& o) const {
        if (Code != o.Code) return false;
        QString a = Name, b = o.Name;
        a.remove(QLatin1Char(' '));
        b.remove(QLatin1Char(' '));
        return a == b;
    }
};

inline void PrintTo(const Label& l, std::ostream* os) {
    *os << "{" << l.Code.toStdString() << ", " << l.Name.toStdString() << "}";
}

constexpr int kColumns = 3, kRows = 9;
constexpr double kPitchX = 66.0, kLabelW = 63.5, kLabelH = 29.6;
constexpr double kLeft = (210.0 - kColumns * kLabelW - (kColumns - 1) * (kPitchX - kLabelW)) / 2;
constexpr double kTop = (297.0 - kRows * kLabelH) / 2;
constexpr double kPtPerMm = 72.0 / 25.4;

// Every label position of every page, in sheet order (across, then down).
inline std::vector<Label> ReadLabels(const QString& pdf) {
    QTemporaryDir dir;
    const int dpi = 150;
    Tool(QStringLiteral("pdftoppm"),
         {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
          QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))});
    QStringList pages =
        QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    std::vector<Label> labels(static_cast<size_t>(pages.size() * kColumns * kRows));

    // Each label cut out and scanned on its own, so codes come in order.
    QStringList cells;
    const double px = dpi / 25.4;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        const QImage page(dir.filePath(pages[p]));
        for (int i = 0; i < kColumns * kRows; ++i) {
            const QRect r(static_cast<int>((kLeft + (i % kColumns) * kPitchX) * px),
                          static_cast<int>((kTop + (i / kColumns) * kLabelH) * px),
                          static_cast<int>(kLabelW * px), static_cast<int>(kLabelH * px));
            const QString cell =
                dir.filePath(QStringLiteral("cell-%1.png")
                                 .arg(p * kColumns * kRows + i, 6, 10, QLatin1Char('0')));
            page.copy(r).save(cell);
            cells << cell;
        }
    }
    const QString xml = Tool(QStringLiteral("zbarimg"),
                             QStringList{QStringLiteral("-q"), QStringLiteral("--xml")} + cells);
    static const QRegularExpression source(QStringLiteral("<source href='[^']*cell-(\\d+)\\.png'>"
                                                          "(.*?)</source>"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression data(QStringLiteral("<!\\[CDATA\\[(.*?)\\]\\]>"));
    for (auto m = source.globalMatch(xml); m.hasNext();) {
        const auto s = m.next();
        QStringList codes;
        for (auto d = data.globalMatch(s.captured(2)); d.hasNext();) codes << d.next().captured(1);
        labels[static_cast<size_t>(s.captured(1).toInt())].Code = codes.join(QLatin1Char('|'));
    }

    // Words of the name line (the label's top third), joined in reading order.
    const QString bbox =
        Tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression pageTag(QStringLiteral("<page "));
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>(.*?)</word>"));
    const QStringList pageTexts = bbox.split(pageTag);
    for (qsizetype p = 1; p < pageTexts.size(); ++p)
        for (auto m = word.globalMatch(pageTexts[p]); m.hasNext();) {
            const auto w = m.next();
            const double x = w.captured(1).toDouble() / kPtPerMm - kLeft;
            const double y = w.captured(2).toDouble() / kPtPerMm - kTop;
            const int col = static_cast<int>(x / kPitchX), row = static_cast<int>(y / kLabelH);
            if (x < 0 || y < 0 || col >= kColumns || row >= kRows) continue;
            if (y - row * kLabelH > 10.5) continue; // the barcode's digits
            QString& name =
                labels[static_cast<size_t>((p - 1) * kColumns * kRows + row * kColumns + col)].Name;
            if (!name.isEmpty()) name += QLatin1Char(' ');
            name += w.captured(3)
                        .replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
                        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                        .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        }
    // The empty positions after the last label are no labels.
    while (!labels.empty() && labels.back() == Label{}) labels.pop_back();
    return labels;
}
