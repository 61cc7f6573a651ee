/*
 * Takes the calls a web container page makes, refuses those the page may not make, and passes the
 * others to the account's module. A page request runs through `requestMethod` and `paramsText`
 * into a `KVWebRequestRepresent`, then leaves with a `KVWebAjaxCallbackWrapper`, through which the
 * module's answers reach the page function. The text and profile helpers are static and keep no
 * state. The load filter at the end works on its own and shares only the log category with the
 * page object.
 */
#include "UI/Components/Zorvel/H5/kv_web_container_interceptor.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QWebEngineUrlRequestInfo>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/H5/kvm_js_caller.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"

namespace zorvel {

Q_LOGGING_CATEGORY(lcWebContainer, "quenrak.web.container")

namespace {

// The digit's value, 0 to 15, in either case; -1 for any other character, which `urlDecoded` takes
// as an invalid escape.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

KVWebContainerInterceptor::KVWebContainerInterceptor(WANAccount account,
                                                     std::shared_ptr<WANWebContainerModule> module,
                                                     std::shared_ptr<WebContainerWindows> windows, QObject* parent)
    : BridgeObject(parent),
      account_(std::move(account)),
      containerModule_(std::move(module)),
      localHandleDispatcher_(std::make_shared<KVWebContactLocalHanlderDispatcher>(std::move(windows))) {
    // Tests the member, not the parameter: `module` has been moved from by now and is empty.
    if (containerModule_) containerModule_->RegisterLocalHandler(localHandleDispatcher_);
}

// The 3 is the zero-based place of `callback` among the slot's arguments (module, method, data,
// callback); it must change with the slot's signature.
QVariantMap KVWebContainerInterceptor::callbackParameters() const {
    return {{QStringLiteral("ajaxRequestWithModuleMethodDataCallback"), 3}};
}

// Works on bytes, since one escape holds one byte and a character may need several: "%C3%A9" gives
// the bytes C3 A9 and only then the single character "é". A "+" stays a "+".
std::optional<QString> KVWebContainerInterceptor::urlDecoded(const QString& text) {
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes.push_back(utf8[i]);
            continue;
        }
        // An escape needs two more bytes: in "%4" i is 0 and the size 2, so 0 + 2 >= 2 ends the
        // decoding.
        if (i + 2 >= utf8.size()) return std::nullopt;
        const int high = hexDigit(QLatin1Char(utf8[i + 1]));
        const int low = hexDigit(QLatin1Char(utf8[i + 2]));
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
        // Skips the two digits; the loop's own step then passes the "%".
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return decoded;
}

QString KVWebContainerInterceptor::paramsText(const QString& data) {
    const std::optional<QString> decoded = urlDecoded(data);
    if (!decoded) return {};
    QVariantMap params;
    for (const QString& field : decoded->split(QLatin1Char('&'))) {
        const QStringList parts = field.split(QLatin1Char('='));
        // Keeps only fields with exactly one "=": of "a=1&b&c=2=3" just "a" stays. A repeated name
        // keeps its last value, and values stay text.
        if (parts.size() == 2) params.insert(parts[0], parts[1]);
    }
    return jsonfy(params, false);
}

QString KVWebContainerInterceptor::requestMethod(const QString& method) {
    // Replaces every occurrence, not just a leading one, in a copy of the name:
    // "ajaxCallCommonMethod" becomes "openapiCallCommonMethod".
    return QString(method).replace(QStringLiteral("ajax"), QStringLiteral("openapi"));
}

QVariantMap KVWebContainerInterceptor::pageProfile(const QVariantMap& profile) {
    QVariantMap out = profile;
    const auto aliases = out.find(QStringLiteral("aliases"));
    if (aliases == out.end()) return out;
    bool ok = false;
    // "aliases" arrives as JSON text inside the profile; parsed, the page gets a value it can use
    // directly. Only the copy `out` is changed.
    const QVariant parsed = parseJSONFragment(aliases->toString().toUtf8(), &ok);
    if (ok) {
        *aliases = parsed;
    } else {
        out.erase(aliases);
    }
    return out;
}

QVariantMap KVWebContainerInterceptor::userProfile(const QVariantMap& profile, const QString& language) {
    QVariantMap out = pageProfile(profile);
    // Inserted last, so it replaces a "lang" the profile may already hold.
    out.insert(QStringLiteral("lang"), language);
    return out;
}

QVariantMap KVWebContainerInterceptor::getUserProfile() {
    if (!mayCall() || !containerModule_) return {};
    return userProfile(containerModule_->GetUserProfile(), kvm::wan_preferredLanguage());
}

QVariant KVWebContainerInterceptor::getEnvironment() {
    if (!mayCall() || !containerModule_) return {};
    bool ok = false;
    const QVariant environment = parseJSONFragment(containerModule_->GetConfiguration().toUtf8(), &ok);
    // An invalid QVariant stands for every failure here: a refused call, no module, or a
    // configuration that is no JSON.
    return ok ? environment : QVariant();
}

void KVWebContainerInterceptor::ajaxRequestWithModuleMethodDataCallback(const QString& module, const QString& method,
                                                                        const QString& data, int callback) {
    if (!mayCall()) {
        qCWarning(lcWebContainer) << "<WebContainer> refused a page request";
        return;
    }
    qCDebug(lcWebContainer).noquote() << QStringLiteral("module %1 method %2").arg(module, method);
    const QString function = requestMethod(method);
    const KVWebRequestRepresent request = KVWebRequestRepresent::reprenst(module, function, paramsText(data));
    auto wrapper = KVWebAjaxCallbackWrapper::callback(this, callback);
    // Dividing by 1000.0 and not 1000 keeps the milliseconds as a fraction: 1500 ms is 1.5.
    wrapper->requestStartTime = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    wrapper->requestMethod = function;
    if (!containerModule_) return;
    containerModule_->ajaxRequest(account_, request.module, request.function, request.params, wrapper);
}

std::shared_ptr<KVWebAjaxCallbackWrapper> KVWebAjaxCallbackWrapper::callback(BridgeObject* object, int functionId) {
    return std::make_shared<KVWebAjaxCallbackWrapper>(object, functionId);
}

KVWebAjaxCallbackWrapper::KVWebAjaxCallbackWrapper(BridgeObject* object, int functionId)
    : jsCallback_(object, functionId) {}

void KVWebAjaxCallbackWrapper::call(const QString& text) { jsCallback_.call(text); }

bool KVWebContainerResourceLoadInterceptor::allows(const QUrl& url, const QUrl& firstParty) {
    // The rule binds only documents of our own scheme; for any other first party every load passes
    // here.
    if (firstParty.scheme() != QLatin1String(kQuenrakScheme)) return true;
    const QString scheme = url.scheme();
    return scheme == QLatin1String(kQuenrakScheme) || scheme == QLatin1String("data");
}

void KVWebContainerResourceLoadInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (allows(info.requestUrl(), info.firstPartyUrl())) return;
    // Logs the scheme and host only, so that a path or query does not end up in the log.
    qCWarning(lcWebContainer) << "<WebContainer> blocked a load of" << info.requestUrl().scheme() << info.requestUrl().host();
    info.block(true);
}

}  // namespace zorvel
