#pragma once
// The words of a PDF with where they start, in points from the page's top
// left corner, as pdftotext -bbox reads them: what calibration moves.

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <vector>

namespace pdf_words {

struct Word {
    QString text;
    double x = 0;
    double y = 0;
};

inline std::vector<Word> Words(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([-\\d.]+)\" yMin=\"([-\\d.]+)\"[^>]*>([^<]*)</word>"));
    std::vector<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        words.push_back({m.captured(3), m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return words;
}

} // namespace pdf_words
