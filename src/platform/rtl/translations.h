#pragma once
// The program's fixed Chinese texts never go through here. What does: Qt's
// own texts (standard buttons, file and colour dialogs, file errors) and our
// messages that have no fixed text (conversion and stream errors, the batch
// mode's), written in English in the source and translated per language by
// the .ts files compiled into the program.

#include <QLocale>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rtl {

// Loads Qt's and our translations for `locale`'s languages, replacing any
// loaded before. False when neither has that language (English stays).
bool InstallTranslations(const QLocale& locale);
// Back to the English source texts.
void RemoveTranslations();

// The Chinese the windows speak whatever the machine's locale: their own
// texts are Chinese, so Qt's buttons and our messages must be too.
QLocale WindowsLocale();

// `source` translated in `context`, as engine text; %1, %2... take `args`
// (engine text) in one pass, so an argument holding "%2" stays as it is.
std::string TrMessage(const char* context, const char* source,
                      std::initializer_list<std::string_view> args = {});

} // namespace rtl
