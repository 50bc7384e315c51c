/*
 * Installs translation catalogues into the application and formats translated messages. The
 * translators it installs are owned by a function-local static vector, because installTranslator
 * only records a pointer to each one. InstallTranslations first clears the earlier set through
 * RemoveTranslations, then loads the Qt and program catalogues for the locale. TrMessage looks a
 * source text up through QCoreApplication::translate, fills single-digit placeholders, and
 * converts between CP936 bytes and QString at both ends.
 */
#include "platform/rtl/translations.h"

#include "platform/text/cp936.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>
#include <vector>

namespace rtl {
namespace {

// Loaded translators; they must outlive their installation.
std::vector<std::unique_ptr<QTranslator>>& Installed() {
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

} // namespace

bool InstallTranslations(const QLocale& locale) {
    RemoveTranslations();
    bool any = false;
    const struct {
        const char* name;
        QString folder;
    } sources[] = {
        // Debian's Qt translations, where Qt itself looks for them.
        {"qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath)},
        // Ours, compiled into the program at build time.
        {"labelprint", QStringLiteral(":/i18n")},
    };
    for (const auto& source : sources) {
        auto translator = std::make_unique<QTranslator>();
        // QTranslator::load tries the locale's UI languages as name_language files in the folder;
        // a source with no match is skipped and the other is still tried.
        if (!translator->load(locale, QString::fromLatin1(source.name), QStringLiteral("_"),
                              source.folder))
            continue;
        QCoreApplication::installTranslator(translator.get());
        Installed().push_back(std::move(translator));
        any = true;
    }
    return any;
}

void RemoveTranslations() {
    // Each translator is removed from the application before the vector destroys it.
    for (const auto& translator : Installed()) QCoreApplication::removeTranslator(translator.get());
    Installed().clear();
}

QLocale WindowsLocale() {
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

std::string TrMessage(const char* context, const char* source,
                      std::initializer_list<std::string_view> args) {
    const QString pattern = QCoreApplication::translate(context, source);
    QString result;
    result.reserve(pattern.size());
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // One left-to-right scan. A %n with n from 1 to args.size() is replaced and its digit
        // skipped, so argument text is never rescanned. %0, a digit with no matching argument, or
        // a lone % is copied as it is. "'%1' bad" with the argument "%2" gives "'%2' bad".
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern[i + 1].isDigit()) {
            const auto n = static_cast<size_t>(pattern[i + 1].digitValue());
            if (n >= 1 && n <= args.size()) {
                result += text::Cp936ToQString(*(args.begin() + (n - 1)));
                ++i;
                continue;
            }
        }
        result += c;
    }
    return text::QStringToCp936(result);
}

} // namespace rtl
