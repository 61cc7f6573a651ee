// The interface language the user chose in the preferences, kept in the
// settings store under "AppleLanguages" (a one-element list) and put in
// force at the next start, before the first text is read. Without a choice
// the desktop's languages hold. Main thread.
#pragma once

#include <QSettings>
#include <QString>

namespace biz {

namespace interface_language {

constexpr const char* kStoreKey = "AppleLanguages";

// The language pop-up's items, in order: "en", "zh-Hans", "zh-Hant".
QString languageAt(int index);
// The item of a language: 2 for "zh-Hant", 1 for "zh-Hans", else 0.
int indexOf(const QString& language);

// The chosen language, or empty when the user chose none.
QString stored(const QSettings& store);
void store(QSettings& store, const QString& language);
// Puts the stored choice before the desktop's languages.
void apply(const QSettings& store);

}  // namespace interface_language

}  // namespace biz
