#pragma once
// What the app tests share: the fixture of the window tests (it answers
// every message box, file dialog and shell open, and records them), the
// program run as a command, and the readers of the PDF files it writes
// (pdftoppm pages scanned by zbarimg or ZXingReader, words by pdftotext).

#include "platform/ui/dialogs.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

inline const QString kProgram = QStringLiteral(LABELPRINT_PATH);

inline QString Fixture(const char* name) {
    return QString::fromUtf8(SHARED_FIXTURES_DIR) + QStringLiteral("/access/") +
           QString::fromUtf8(name);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::TestHooks().message = [this](const ui::MessageRecord& m) { messages.push_back(m); };
        ui::TestHooks().openFile = [this](const QString& filter) {
            lastFilter = filter;
            return nextOpenFile;
        };
        ui::TestHooks().shellOpen = [this](const QString& path) {
            shellOpened.push_back(path);
            return false;
        };
    }
    void TearDown() override { ui::TestHooks() = {}; }

    // The only message shown since the last call, as "Kind: text".
    QString TakeMessage() {
        if (messages.size() != 1) {
            ADD_FAILURE() << "expected one message, got " << messages.size();
            messages.clear();
            return {};
        }
        const ui::MessageRecord m = messages.front();
        messages.clear();
        return m.caption + QStringLiteral(": ") + m.text;
    }

    std::vector<ui::MessageRecord> messages;
    std::optional<QString> nextOpenFile;
    QString lastFilter;
    std::vector<QString> shellOpened;
};

inline QString Tool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the scanner and the text reader find in one label.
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

// Where the labels sit on a sheet, in millimetres: columns across, rows
// down, one label's size and pitch, the first label's corner, and how deep
// the name line reaches into a label (below it are the barcode's digits).
struct SheetLayout {
    int Columns, Rows;
    double PitchX, LabelW, LabelH, Left, Top, NameDepth;
};

// The A4 sheet of Print.frf: 3 x 9 labels of 63.5 x 29.6 mm, 66 mm apart
// across, centred.
inline SheetLayout A4LabelSheet() {
    constexpr int columns = 3, rows = 9;
    constexpr double pitchX = 66.0, labelW = 63.5, labelH = 29.6;
    return {columns,
            rows,
            pitchX,
            labelW,
            labelH,
            (210.0 - columns * labelW - (columns - 1) * (pitchX - labelW)) / 2,
            (297.0 - rows * labelH) / 2,
            10.5};
}

constexpr double kPtPerMm = 72.0 / 25.4;

// Every label position of every page, in sheet order (across, then down).
inline std::vector<Label> ReadLabels(const QString& pdf,
                                     const SheetLayout& sheet = A4LabelSheet()) {
    const int kColumns = sheet.Columns, kRows = sheet.Rows;
    const double kPitchX = sheet.PitchX, kLabelW = sheet.LabelW, kLabelH = sheet.LabelH;
    const double kLeft = sheet.Left, kTop = sheet.Top;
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
            if (y - row * kLabelH > sheet.NameDepth) continue; // the barcode's digits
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

// The rows of a SQLite select as labels: the first column the code, the
// second the name.
inline std::vector<Label> SqliteRecords(const QString& db, const QString& select) {
    std::vector<Label> out;
    const QString text = Tool(QStringLiteral("sqlite3"),
                              {QStringLiteral("-separator"), QStringLiteral("\x1f"),
                               QStringLiteral("-newline"), QStringLiteral("\x1e"), db, select});
    for (const QString& row : text.split(QChar(0x1e), Qt::SkipEmptyParts)) {
        const QStringList f = row.split(QChar(0x1f));
        out.push_back({f.value(0).trimmed(), f.value(1).simplified()});
    }
    return out;
}

struct ProgramRun {
    int ExitCode = -1;
    QString Err;
};

// The program run with `args`, `input` on its standard input.
// `lang` is the locale the program runs in (English unless a test asks).
inline ProgramRun RunProgram(const QStringList& args, const QByteArray& input = {},
                             const QString& lang = QStringLiteral("C.UTF-8")) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) env.remove(QLatin1String(name));
    env.insert(QStringLiteral("LANG"), lang);
    // No display and no platform chosen: the batch mode must manage alone.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(kProgram, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// Each page of a PDF of one label a page, as 300-dpi pictures, read by
// zbarimg (EAN-13 and QR) and with `dataMatrix` ZXingReader: the codes found
// on each page, sorted, "|"-joined.
inline std::vector<QString> CodesPerPage(const QString& pdf, bool dataMatrix) {
    QTemporaryDir dir;
    Tool(QStringLiteral("pdftoppm"),
         {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
          QStringLiteral("-png"), pdf, dir.filePath(QStringLiteral("page"))});
    std::vector<QString> pages;
    for (const QString& png :
         QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
        QStringList codes =
            Tool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), dir.filePath(png)})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (dataMatrix) {
            // ZXingReader -1: "file format \"text\"" per symbol, "file None" for none.
            for (const QString& line : Tool(QStringLiteral("ZXingReader"),
                                            {QStringLiteral("-1"), QStringLiteral("-format"),
                                             QStringLiteral("DataMatrix"), dir.filePath(png)})
                                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QString text = line.section(QLatin1Char(' '), 2);
                if (line.section(QLatin1Char(' '), 1, 1) == QStringLiteral("DataMatrix"))
                    codes << QStringLiteral("DataMatrix:") + text.mid(1, text.size() - 2);
            }
        }
        codes.sort();
        pages.push_back(codes.join(QLatin1Char('|')));
    }
    return pages;
}
