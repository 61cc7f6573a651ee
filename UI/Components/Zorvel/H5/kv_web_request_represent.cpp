/*
 * Gives each page request a key and looks up canned answers by it: `registerMock` stores a
 * resource name under the key, and `response` computes the same key to find and read the file.
 */
#include "UI/Components/Zorvel/H5/kv_web_request_represent.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace zorvel {

namespace {

// A member of the parameters as text; empty when they are no JSON object.
QString paramsMember(const QString& params, const QString& name) {
    const QJsonDocument document = QJsonDocument::fromJson(params.toUtf8());
    if (!document.isObject()) return {};
    const QJsonValue value = document.object().value(name);
    if (value.isString()) return value.toString();
    // 17 significant digits are enough to tell any two doubles apart, while a whole number stays
    // short: 2 gives "2".
    if (value.isDouble()) return QString::number(value.toDouble(), 'g', 17);
    return {};
}

}  // namespace

KVWebRequestRepresent KVWebRequestRepresent::reprenst(const QString& module, const QString& function,
                                                      const QString& params) {
    return KVWebRequestRepresent{module, function, params};
}

// Matches by `contains`, so the "openapi" prefix does not matter. "openapi_queryMimeItems" with a
// "storageType" of 2 gives "openapi_queryMimeItems:2", which keeps the answers for different
// storage types apart.
QString KVWebRequestRepresent::requestKey() const {
    if (function.contains(QLatin1String("callCommonMethod"))) return paramsMember(params, QStringLiteral("funcName"));
    if (function.contains(QLatin1String("queryMimeItems"))) {
        return QStringLiteral("%1:%2").arg(function, paramsMember(params, QStringLiteral("storageType")));
    }
    return function;
}

KVWebContactRequestMock::KVWebContactRequestMock(QString resourceFolder) : resourceFolder_(std::move(resourceFolder)) {
    initMock();
}

void KVWebContactRequestMock::registerMock(const KVWebRequestRepresent& request, const QString& path) {
    // A second answer for the same key replaces the first.
    requestMap_.insert(request.requestKey(), path);
}

QString KVWebContactRequestMock::response(const KVWebRequestRepresent& request) const {
    // An unregistered key gives an empty name, which the next test turns into an empty answer.
    const QString name = requestMap_.value(request.requestKey());
    // A name is one file of the folder, never a path out of it.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String(".."))
        return {};
    QFile file(resourceFolder_ + QLatin1Char('/') + name + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("&quot;"), QStringLiteral("\""));
}

}  // namespace zorvel
