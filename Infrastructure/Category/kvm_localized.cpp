#include "Infrastructure/Category/kvm_localized.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <mutex>

#include "Infrastructure/Category/ui_env.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace kvm {

namespace {

struct Tables {
    std::mutex mutex;
    QHash<QString, QHash<QString, QString>> byTableAndLanguage;  // "table/language" -> key -> text
    QSet<QString> reported;                                      // "table/language/key" already logged
};

Tables& tables() {
    static Tables* const t = new Tables;
    return *t;
}

// Loads a table once; a table that is absent or not a JSON object is empty.
const QHash<QString, QString>& tableLocked(Tables& t, const QString& table, const QString& language) {
    const QString id = table + u'/' + language;
    auto found = t.byTableAndLanguage.find(id);
    if (found != t.byTableAndLanguage.end()) return *found;
    QHash<QString, QString> texts;
    QFile file(QStringLiteral(":/texts/%1/%2.json").arg(table, language));
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = object.begin(); it != object.end(); ++it) texts.insert(it.key(), it.value().toString());
    }
    return *t.byTableAndLanguage.insert(id, std::move(texts));
}

}  // namespace

QString wan_preferredLanguage(const QStringList& languages) {
    if (languages.isEmpty()) return QStringLiteral("en");
    // Desktop locales spell regions with "_" and scripts in many ways; the
    // Chinese scripts are told apart by script or by region.
    QString first = languages.first();
    first.replace(u'_', u'-');
    if (first.startsWith(QLatin1String("en"))) return QStringLiteral("en");
    if (first.startsWith(QLatin1String("zh-Hans"))) return QStringLiteral("zh-Hans");
    if (first.startsWith(QLatin1String("zh-Hant"))) return QStringLiteral("zh-Hant");
    // Linux names Chinese mostly by region ("zh-CN", "zh-TW"): the script
    // is the one the region writes.
    if (first == QLatin1String("zh") || first.startsWith(QLatin1String("zh-"))) {
        return QLocale(first).script() == QLocale::TraditionalHanScript ? QStringLiteral("zh-Hant")
                                                                          : QStringLiteral("zh-Hans");
    }
    return QStringLiteral("en");
}

QString wan_preferredLanguage() { return wan_preferredLanguage(uiEnv().languages); }

QString localizedStringAndValidate(const QString& key, const QString& table) {
    const QString language = wan_preferredLanguage();
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    const auto& texts = tableLocked(t, table, language);
    auto found = texts.find(key);
    if (found != texts.end()) return *found;
    // Written once per table, language and key, not at every lookup: a list
    // painting a missing key on every row would fill the log with it.
    const QString id = table + u'/' + language + u'/' + key;
    if (!t.reported.contains(id)) {
        t.reported.insert(id);
        zorvel::Logger::error("[ERROR]==>Localized string for " + key.toStdString() + " is not exist!");
    }
    return key;
}

QStringList localizedKeys(const QString& table, const QString& language) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    QStringList keys = tableLocked(t, table, language).keys();
    keys.sort();
    return keys;
}

}  // namespace kvm
