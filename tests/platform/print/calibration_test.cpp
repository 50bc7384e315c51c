// Printer calibration: stored per queue in the settings store, read back,
// a damaged entry ignored whole; applied by the printer layer to a file
// printed for a queue and to a job on a queue, measured in the PDF with
// pdftotext -bbox.
#include "platform/print/calibration.h"
#include "platform/print/calibration_sheet.h"
#include "platform/print/pdf_words.h"
#include "platform/print/system_printer.h"
#include "platform/print/test_cups.h"
#include "platform/settings/settings_store.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <tuple>
#include <vector>

using print::Calibration;

namespace {

class CalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }
    QString IniFile() const { return settings::SettingsFileForKey(settings::SettingsKey()); }
    QTemporaryDir home;
};

using pdf_words::Word;
using pdf_words::Words;

bool ToolAvailable(const char* tool) {
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

} // namespace

TEST_F(CalibrationTest, StoredPerQueueAndReadBack) {
    const Calibration label{15, -3, 10025, 9980};
    const Calibration office{-120, 40, 10000, 10000};
    EXPECT_TRUE(print::SaveCalibration(QStringLiteral("LabelQueue"), label));
    EXPECT_TRUE(print::SaveCalibration(QStringLiteral("Office"), office));
    EXPECT_EQ(print::LoadCalibration(QStringLiteral("LabelQueue")), label);
    EXPECT_EQ(print::LoadCalibration(QStringLiteral("Office")), office);
    // An instance prints on its queue's stock.
    EXPECT_EQ(print::LoadCalibration(QStringLiteral("LabelQueue/wide")), label);
    EXPECT_TRUE(print::LoadCalibration(QStringLiteral("Other")).IsNone());
    // In the settings file, under the queue's own section.
    QFile ini(IniFile());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[Printers]\nLabelQueue\\OffsetX=15\n")) << text.toStdString();
    ini.close();
    // None erases the entry; values out of range are refused, nothing stored.
    EXPECT_TRUE((print::SaveCalibration(QStringLiteral("Office"), Calibration{})));
    EXPECT_TRUE(print::LoadCalibration(QStringLiteral("Office")).IsNone());
    EXPECT_FALSE((print::SaveCalibration(QStringLiteral("LabelQueue"), Calibration{501, 0})));
    EXPECT_FALSE(print::SaveCalibration(QStringLiteral(""), label));
    EXPECT_EQ(print::LoadCalibration(QStringLiteral("LabelQueue")), label);
}

TEST_F(CalibrationTest, ADamagedEntryIsNoCalibrationAtAll) {
    const struct {
        const char* name;
        const char* section;
    } cases[] = {
        {"whole", "OffsetX=15\nOffsetY=-3\nScaleX=10025\nScaleY=10000\n"},
        {"not a number", "OffsetX=1.5mm\nOffsetY=0\nScaleX=10000\nScaleY=10000\n"},
        {"one value missing", "OffsetX=15\nScaleX=10000\nScaleY=10000\n"},
        {"offset out of range", "OffsetX=9000\nOffsetY=0\nScaleX=10000\nScaleY=10000\n"},
        {"scale out of range", "OffsetX=15\nOffsetY=0\nScaleX=0\nScaleY=10000\n"},
        {"a list", "OffsetX=15, 16\nOffsetY=0\nScaleX=10000\nScaleY=10000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(QFileInfo(IniFile()).path());
        QFile ini(IniFile());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray section = "Label\\" + QByteArray(c.section).replace("\n", "\nLabel\\");
        section.chop(6); // "Label\" after the last line
        ini.write("[Printers]\n" + section);
        ini.close();
        // Only the whole, valid entry counts; anything less is none at all.
        const Calibration expected =
            std::string_view(c.name) == "whole" ? Calibration{15, -3, 10025, 10000} : Calibration{};
        EXPECT_EQ(print::LoadCalibration(QStringLiteral("Label")), expected);
    }
}

TEST(CalibrationInput, OffsetsInMillimetresScalesInPercent) {
    const struct {
        const char* typed;
        std::optional<int> offset;
        std::optional<int> scale;
    } cases[] = {
        {"1.5", 15, std::nullopt},
        {"+1.5", 15, std::nullopt},
        {" -0.3 ", -3, std::nullopt},
        {"０．５", 5, std::nullopt}, // full-width, as a Chinese input method types
        {"50", 500, std::nullopt},
        {"50.1", std::nullopt, std::nullopt},
        {"1.25", std::nullopt, std::nullopt}, // finer than the store keeps
        {"100", std::nullopt, 10000},         // 100 mm is no offset
        {"100.25", std::nullopt, 10025},
        {"99.5", std::nullopt, 9950},
        {"89.99", std::nullopt, std::nullopt},
        {"110.01", std::nullopt, std::nullopt},
        {"1,5", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(print::ParseCalibrationOffset(QString::fromUtf8(c.typed)), c.offset);
        EXPECT_EQ(print::ParseCalibrationScale(QString::fromUtf8(c.typed)), c.scale);
    }
}

TEST_F(CalibrationTest, APdfForAQueueMovesAndScalesEveryWordOfTheRulerSheet) {
    if (!ToolAvailable("pdftotext")) GTEST_SKIP() << "pdftotext missing";
    ASSERT_TRUE(testcups::TestPrintersReady());
    testcups::EnsureGuiApp();
    print::SystemPrinter sp;
    sp.SetPrinterIndex(static_cast<int>(sp.Printers().indexOf(testcups::kLabelQueue)));
    QTemporaryDir out;
    // Words in the same order whatever moves them: by text, then line, then place.
    const auto sheet = [&](const Calibration& c, const char* name) {
        const QString file = out.filePath(QString::fromLatin1(name));
        sp.SetOutputCalibration(c);
        EXPECT_TRUE(print::PrintCalibrationSheet(sp, file));
        std::vector<Word> words = Words(file);
        std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
            return std::tie(a.text, a.y, a.x) < std::tie(b.text, b.y, b.x);
        });
        return words;
    };
    const std::vector<Word> plain = sheet({}, "plain.pdf");
    const std::vector<Word> moved = sheet({15, 15, 10000, 10000}, "moved.pdf");
    const std::vector<Word> scaled = sheet({0, 0, 10100, 9900}, "scaled.pdf");
    // A file takes no calibration unless asked for it, the next one again none.
    const std::vector<Word> after = sheet({}, "after.pdf");
    // The rulers' numbers along four edges, the crosses' labels, the note.
    ASSERT_GT(plain.size(), 20u);
    ASSERT_EQ(moved.size(), plain.size());
    ASSERT_EQ(scaled.size(), plain.size());
    ASSERT_EQ(after.size(), plain.size());
    const double shift = 1.5 * 72 / 25.4; // 4.25 pt
    for (size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(plain[i].text.toStdString());
        EXPECT_EQ(moved[i].text, plain[i].text);
        EXPECT_NEAR(moved[i].x - plain[i].x, shift, 0.02);
        EXPECT_NEAR(moved[i].y - plain[i].y, shift, 0.02);
        // About the sheet's corner.
        EXPECT_NEAR(scaled[i].x, plain[i].x * 1.01, 0.05);
        EXPECT_NEAR(scaled[i].y, plain[i].y * 0.99, 0.05);
        EXPECT_NEAR(after[i].x, plain[i].x, 0.01);
    }
    // The top ruler's "10" stands 10 mm in, centred on its tick.
    const auto ten = std::find_if(plain.begin(), plain.end(), [](const Word& w) {
        return w.text == QLatin1String("10") && w.y < 20;
    });
    ASSERT_NE(ten, plain.end());
    EXPECT_NEAR(ten->x, 10 * 72 / 25.4 - 2.5, 2.5);
}

namespace {

// The file cups-pdf wrote for a job of the stock queue, once complete.
QString FinishedJobPdf(int job) {
    QDir dir(QString::fromStdString(testcups::CupsDir() + "/pdf"));
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        for (const QString& name :
             dir.entryList({QStringLiteral("*-job_%1.pdf").arg(job)}, QDir::Files)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed().endsWith("%%EOF"))
                return dir.filePath(name);
        }
        QThread::msleep(100);
    }
    return {};
}

} // namespace

TEST_F(CalibrationTest, AJobOnAQueueTakesThatQueuesCalibration) {
    if (!ToolAvailable("pdftoppm")) GTEST_SKIP() << "pdftoppm missing";
    ASSERT_TRUE(testcups::TestPrintersReady());
    testcups::EnsureGuiApp();
    print::SystemPrinter sp;
    sp.SetPrinterIndex(static_cast<int>(sp.Printers().indexOf(testcups::kPdfQueue)));
    QTemporaryDir out;
    // Where a black box lands on the queue's page, at 10 pixels a millimetre.
    const auto mark = [&](const char* name) -> QRect {
        EXPECT_TRUE(sp.BeginDoc(QStringLiteral("calibration mark")));
        sp.Painter()->fillRect(300, 300, 200, 100, Qt::black);
        EXPECT_TRUE(sp.EndDoc());
        const QString pdf = FinishedJobPdf(sp.LastJobId());
        EXPECT_FALSE(pdf.isEmpty()) << "job " << sp.LastJobId();
        const QString stem = out.filePath(QString::fromLatin1(name));
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-gray"),
                           QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, stem});
        const QImage page(stem + QStringLiteral(".png"));
        QRect box;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (qGray(page.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
        EXPECT_FALSE(box.isEmpty()) << pdf.toStdString();
        return box;
    };
    const QRect plain = mark("plain");
    ASSERT_TRUE((print::SaveCalibration(testcups::kPdfQueue, {15, -20, 10000, 10000})));
    const QRect moved = mark("moved");
    // The other queue's calibration is not this one's.
    ASSERT_TRUE((print::SaveCalibration(testcups::kPdfQueue, {})));
    ASSERT_TRUE((print::SaveCalibration(testcups::kLabelQueue, {100, 100, 10000, 10000})));
    const QRect again = mark("again");
    EXPECT_NEAR(moved.left() - plain.left(), 15, 1);
    EXPECT_NEAR(moved.top() - plain.top(), -20, 1);
    EXPECT_EQ(moved.size(), plain.size());
    EXPECT_EQ(again, plain);
}
