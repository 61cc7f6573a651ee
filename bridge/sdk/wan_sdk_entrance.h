// `WANSDKEntrance`: the Qt face of the core's start-up entrance. One proxy
// per core entrance; operations run the core on the caller's thread and a
// throw from the core gives the operation's empty value (logged).
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace zorvel_gen {
class SDKEntrance;
}
class WANAccountModule;

class WANSDKEntrance {
public:
    // The entrance of the process's SDK root; null while the core has none.
    static std::shared_ptr<WANSDKEntrance> CreateEntrance();
    static std::shared_ptr<WANSDKEntrance> fromCore(const std::shared_ptr<zorvel_gen::SDKEntrance>& core);
    explicit WANSDKEntrance(std::shared_ptr<zorvel_gen::SDKEntrance> core) : core_(std::move(core)) {}

    void SetupSDK(const QString& appName, const QString& appKey);
    void SetAuthInfo(const QString& authName, const QString& secret);
    bool IsMigrated();
    // The core's account module, the same proxy on every call while it
    // lives; null when the core gives none.
    std::shared_ptr<WANAccountModule> accountModule();
    QString currentLanguage();

    // The language the interface runs in, from the preferred languages in
    // order (as `QLocale::uiLanguages()` gives them): "en" when the first
    // begins with "en", "zh-Hant" when it begins with "zh-Hant", else
    // "zh-Hans". Qt lists a name without script ("zh-TW") before its full
    // form ("zh-Hant-TW"); the full form is the one looked at.
    static QString getCurrentLanguage(const QStringList& preferred);
    static QString getCurrentLanguage();
    // The translation catalogue of a language: "zh_CN", "zh_TW", or ""
    // (English has none).
    static QString moLanguageCode(const QString& language);

private:
    const std::shared_ptr<zorvel_gen::SDKEntrance> core_;
};
