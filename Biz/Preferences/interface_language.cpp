/*
 * Turns a pop-up index into a language code and back, keeps the choice as a one-element list in
 * the settings, and moves it to the front of the language list in `kvm::UiEnv`.
 */
#include "Biz/Preferences/interface_language.h"

#include <QStringList>

#include "Infrastructure/Category/ui_env.h"

namespace biz::interface_language {

QString languageAt(int index) {
    if (index == 2) return QStringLiteral("zh-Hant");
    if (index == 1) return QStringLiteral("zh-Hans");
    return QStringLiteral("en");
}

int indexOf(const QString& language) {
    if (language == QLatin1String("zh-Hant")) return 2;
    if (language == QLatin1String("zh-Hans")) return 1;
    return 0;
}

QString stored(const QSettings& store) {
    const QStringList languages = store.value(QString::fromLatin1(kStoreKey)).toStringList();
    return languages.isEmpty() ? QString() : languages.first();
}

void store(QSettings& store, const QString& language) {
    store.setValue(QString::fromLatin1(kStoreKey), QStringList{language});
    store.sync();
}

void apply(const QSettings& store) {
    const QString language = stored(store);
    if (language.isEmpty()) return;
    kvm::UiEnv env = kvm::uiEnv();
    // Taken out first so that the choice stands in the list once: en, zh-Hans with zh-Hans chosen
    // becomes zh-Hans, en.
    env.languages.removeAll(language);
    env.languages.prepend(language);
    kvm::setUiEnv(std::move(env));
}

}  // namespace biz::interface_language
