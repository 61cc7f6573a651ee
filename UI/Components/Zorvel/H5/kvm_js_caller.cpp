/*
 * Runs a page function by building one script text from its name and native arguments. The
 * `callFunctionWith...` variants differ in how they shape the argument list and then hand over to
 * `run`, which checks page and name, has `callScript` write the text and passes the page's answer
 * to `done`. Name and arguments enter the script as JSON arrays, never as pasted text, so quotes
 * in a value cannot break it. `isJSONValue` has to be asked before `toJson`, because the
 * conversion itself reports no failure.
 */
#include "UI/Components/Zorvel/H5/kvm_js_caller.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <cmath>

namespace zorvel {

Q_LOGGING_CATEGORY(lcJsCaller, "quenrak.web.caller")

namespace {

QString callerTemplate() {
    // Read once and kept for the life of the process. `callScript` puts an argument list directly
    // behind this text, so it must be an expression that can be called with two arrays; a closing
    // semicolon there would break every call.
    static const QString text = [] {
        QFile file(QStringLiteral(":/quenrak/scripts/js_caller.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

QJsonValue toJson(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::QVariantMap: {
            QJsonObject object;
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) object.insert(it.key(), toJson(it.value()));
            return object;
        }
        case QMetaType::QVariantHash: {
            QJsonObject object;
            const QVariantHash hash = value.toHash();
            for (auto it = hash.cbegin(); it != hash.cend(); ++it) object.insert(it.key(), toJson(it.value()));
            return object;
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            QJsonArray array;
            for (const QVariant& item : value.toList()) array.append(toJson(item));
            return array;
        }
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::QString:
            return value.toString();
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            // Numbers of every type go through a double, so integers are exact up to 2^53:
            // 9007199254740993 is written as 9007199254740992.
            return value.toDouble();
        default:
            // Null and invalid values end here, but so does any type without a case above,
            // silently. Callers that must tell the two apart check `isJSONValue` first.
            return QJsonValue::Null;
    }
}

QString argumentText(const QJsonArray& arguments) {
    return QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
}

}  // namespace

// Judges the stored type, not what it could convert to: a date is refused although it can become a
// string. Containers are walked to the bottom, and one bad element refuses the whole. A type
// accepted here also needs a case in `toJson`, or it would be sent as null.
bool KVMJSCaller::isJSONValue(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
        case QMetaType::Bool:
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::QStringList:
            return true;
        case QMetaType::Double:
        case QMetaType::Float:
            // JSON has no notation for NaN or infinity.
            return std::isfinite(value.toDouble());
        case QMetaType::QVariantList:
            for (const QVariant& item : value.toList()) {
                if (!isJSONValue(item)) return false;
            }
            return true;
        case QMetaType::QVariantMap: {
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!isJSONValue(it.value())) return false;
            }
            return true;
        }
        case QMetaType::QVariantHash: {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
                if (!isJSONValue(it.value())) return false;
            }
            return true;
        }
        default:
            return false;
    }
}

QString jsonText(const QVariant& value, bool prettyPrinted) {
    if (!KVMJSCaller::isJSONValue(value)) return {};
    const QJsonValue json = toJson(value);
    const auto format = prettyPrinted ? QJsonDocument::Indented : QJsonDocument::Compact;
    if (json.isObject()) return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(format));
    if (json.isArray()) return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(format));
    // A bare value: written inside an array, the brackets cut off.
    const QString wrapped = argumentText(QJsonArray{json});
    // `QJsonDocument` holds only an object or an array, hence the detour: the string hi becomes
    // ["hi"], six characters, and the middle four are "hi" with its quotes. This relies on the
    // compact format, which puts no space or line break inside the brackets.
    return wrapped.mid(1, wrapped.size() - 2);
}

QString jsonfy(const QVariantMap& dict, bool prettyPrinted) {
    if (!KVMJSCaller::isJSONValue(dict)) {
        qCWarning(lcJsCaller) << "jsonfy: error: a value cannot be written as JSON";
        return QStringLiteral("{}");
    }
    return jsonText(dict, prettyPrinted);
}

QVariant parseJSONFragment(const QByteArray& text, bool* ok) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    // The brackets let a bare value parse, and the size check insists on exactly one: 7 becomes
    // [7] and passes, while an empty text gives no element and 1,2 gives two, so both fail.
    const bool parsed = error.error == QJsonParseError::NoError && document.isArray() && document.array().size() == 1;
    if (ok) *ok = parsed;
    return parsed ? document.array().at(0).toVariant() : QVariant();
}

bool KVMJSCaller::isFunctionName(const QString& name) {
    // Accepts editor.setText, but not an empty name, a..b, a trailing dot or f().
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*(\\.[A-Za-z_$][A-Za-z0-9_$]*)*$"));
    return pattern.match(name).hasMatch();
}

// For the name editor.focus and the argument 7, the template is followed by
// (["editor","focus"],[7]). The name travels as a list of its parts, for the template to resolve.
QString KVMJSCaller::callScript(const QString& name, const QVariantList& arguments) {
    QJsonArray path;
    for (const QString& part : name.split(QLatin1Char('.'))) path.append(part);
    QJsonArray args;
    for (const QVariant& argument : arguments) args.append(toJson(argument));
    return callerTemplate() + QLatin1Char('(') + argumentText(path) + QLatin1Char(',') + argumentText(args) +
           QLatin1Char(')');
}

// On a missing page or a refused name `done` runs before this returns; otherwise it runs later,
// when the engine delivers the result. Callers have to cope with both orders.
void KVMJSCaller::run(QWebEnginePage* page, const QString& name, const QVariantList& arguments, Answer done) {
    if (!page || !isFunctionName(name)) {
        if (!isFunctionName(name)) qCWarning(lcJsCaller) << "<WebBridge> refused function name" << name;
        if (done) done(QVariant());
        return;
    }
    const QString script = callScript(name, arguments);
    if (done) {
        // This world shares the document with the page's own scripts but not their global
        // variables, so a function is found only if it was defined in this world. An empty `done`
        // takes the other branch, as calling an empty `std::function` throws.
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [done](const QVariant& value) { done(value); });
    } else {
        page->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
}

void KVMJSCaller::callFunctionWithDict(QWebEnginePage* page, const QString& name, const QVariantMap& dict,
                                       Answer done) {
    QVariantList arguments;
    // A map with an unwritable value still sends one argument, the text {} from `jsonfy`.
    if (!dict.isEmpty()) arguments.push_back(jsonfy(dict, true));
    run(page, name, arguments, std::move(done));
}

void KVMJSCaller::callFunctionWithString(QWebEnginePage* page, const QString& name, const QString& text,
                                         Answer done) {
    run(page, name, {text}, std::move(done));
}

void KVMJSCaller::callFunctionWithArray(QWebEnginePage* page, const QString& name, const QVariantList& array,
                                        Answer done) {
    QVariantList arguments;
    // Unlike the dictionary call, an unwritable array sends no argument at all.
    if (!array.isEmpty() && isJSONValue(array)) arguments.push_back(jsonText(array, true));
    run(page, name, arguments, std::move(done));
}

void KVMJSCaller::callFunctionWithNumber(QWebEnginePage* page, const QString& name, qint64 number, Answer done) {
    // The braces make a list holding the number; `QVariantList(number)` would instead make a list
    // of that many invalid values.
    run(page, name, {number}, std::move(done));
}

void KVMJSCaller::callFunctionWithParams(QWebEnginePage* page, const QString& name, const QVariantList& params,
                                         Answer done) {
    QVariantList arguments;
    for (const QVariant& param : params) {
        const int type = param.typeId();
        const bool container = type == QMetaType::QVariantMap || type == QMetaType::QVariantHash ||
                               type == QMetaType::QVariantList || type == QMetaType::QStringList;
        if (!isJSONValue(param)) {
            // Null holds the place so that later arguments keep their positions: 1, a date and a
            // map arrive as 1, null and the map's JSON text.
            arguments.push_back(QVariant::fromValue(nullptr));
        } else if (container) {
            arguments.push_back(jsonText(param, true));
        } else {
            arguments.push_back(param);
        }
    }
    run(page, name, arguments, std::move(done));
}

void KVMJSCaller::callWithString(QWebEnginePage* page, const QString& name, const QString& text, Answer done) {
    if (text.isEmpty()) {
        if (done) done(QVariant());
        return;
    }
    callFunctionWithString(page, name, text, std::move(done));
}

}  // namespace zorvel
