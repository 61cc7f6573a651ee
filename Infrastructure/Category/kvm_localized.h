// The interface's texts by key: one JSON table per language ("en",
// "zh-Hans", "zh-Hant") for each strings table ("KVMLocalized" for the
// screens, "KVMCommonText" for the common relative-time texts). A missing
// key is logged once and the key itself returned, so a screen shows
// something rather than nothing. Any thread.
#pragma once

#include <QString>
#include <QStringList>

namespace kvm {

// The preferred interface language of a list of user languages (first
// first): "en", "zh-Hans" or "zh-Hant"; anything else, or none, is "en".
QString wan_preferredLanguage(const QStringList& languages);
// The same for the user's languages in force (`uiEnv()`).
QString wan_preferredLanguage();

// The text of the key in the named table, in the preferred language; the
// key itself (after one error line naming it) when that table lacks it.
QString localizedStringAndValidate(const QString& key, const QString& table = QStringLiteral("KVMLocalized"));

// A text of "KVMLocalized" and one of "KVMCommonText".
inline QString localized(const QString& key) { return localizedStringAndValidate(key); }
inline QString commonText(const QString& key) { return localizedStringAndValidate(key, QStringLiteral("KVMCommonText")); }

// The keys of a table in one language (tests compare the languages).
QStringList localizedKeys(const QString& table, const QString& language);

}  // namespace kvm
