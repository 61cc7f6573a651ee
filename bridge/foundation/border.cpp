/*
 * Converts texts, containers, list values and numbers between core and Qt types, keeping no state
 * between calls. Text from the core goes through one strict UTF-8 decoder, whether read whole or
 * up to its first zero byte, and the containers convert element by element through the same text
 * functions. List values are dispatched on their type tag, with objects handed to the wrapper
 * registry.
 */
#include "bridge/foundation/border.h"

#include <QByteArrayView>
#include <QStringDecoder>
#include <cmath>
#include <cstring>
#include <limits>

#include "acd/values/acd_value.h"
#include "bridge/foundation/class_registry.h"

namespace bridge {

namespace {
// `length` bytes as UTF-8; null when they are not UTF-8 (an overlong form,
// an encoded surrogate, a sequence cut short). A leading byte-order mark is
// part of the text.
QString utf8OrNull(const char* bytes, size_t length) {
    // Returned from a literal because a null QString is kept for malformed bytes, so empty text
    // must be non-null.
    if (length == 0) return QStringLiteral("");
    // Stateless makes a sequence cut short at the end an error at once, instead of held back for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(bytes, static_cast<qsizetype>(length)));
    if (decoder.hasError()) return QString();
    return text;
}
}  // namespace

QString toQString(const std::string& utf8) { return utf8OrNull(utf8.data(), utf8.size()); }

QString toQString(const char* utf8) { return utf8 ? utf8OrNull(utf8, std::strlen(utf8)) : QStringLiteral(""); }

std::string toStd(const QString& text) { return text.toStdString(); }

QString columnToQString(const std::string& stored) {
    // The size bounds the scan: five bytes "ab", zero, "cd" read as "ab", while text without a
    // zero is read whole.
    return utf8OrNull(stored.data(), ::strnlen(stored.data(), stored.size()));
}

std::string columnToStd(const QString& text, const std::string& stored) {
    // With "ab", zero, "cd" stored, giving back "ab" keeps all five bytes, while "abc" replaces
    // them with three.
    return text == columnToQString(stored) ? stored : toStd(text);
}

QStringList toQStringList(const std::vector<std::string>& texts) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) out.push_back(toQString(text));
    return out;
}

std::vector<std::string> toStdStrings(const QStringList& texts) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(texts.size()));
    for (const QString& text : texts) out.push_back(toStd(text));
    return out;
}

QVariantMap toQVariantMap(const std::map<std::string, std::string>& values) {
    QVariantMap out;
    for (const auto& [key, value] : values) out.insert(toQString(key), toQString(value));
    return out;
}

QVariantMap toQVariantMap(const std::unordered_map<std::string, std::string>& values) {
    QVariantMap out;
    for (const auto& [key, value] : values) out.insert(toQString(key), toQString(value));
    return out;
}

std::map<std::string, std::string> toStdStringMap(const QVariantMap& values) {
    std::map<std::string, std::string> out;
    for (auto it = values.cbegin(); it != values.cend(); ++it) out[toStd(it.key())] = toStd(it.value().toString());
    return out;
}

QVariant toQVariant(const acd::ACDVariant& value) {
    switch (value.type()) {
        case acd::ACDVariant::Null:
            return {};
        case acd::ACDVariant::Boolean:
            return value.boolValue();
        case acd::ACDVariant::String:
            return toQString(value.stringValue());
        case acd::ACDVariant::KVObject:
            return ACDVariantUiConvertor::toUi(value);
        case acd::ACDVariant::Number:
            // Both kinds of number share one type tag, so only the object's class tells a double
            // from an integer.
            if (dynamic_cast<const acd::ACDDouble*>(value.valueObject())) return value.doubleValue();
            return static_cast<qlonglong>(value.longLongValue());
    }
    return {};
}

int64_t truncatedToInt64(double value) {
    // Must come first: NaN fails both comparisons below and would reach the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    // As a double this literal rounds up to 2^63, the first value too large to cast, hence >= and
    // not >.
    if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

QString objectDescription(const char* className, const void* object) {
    return QStringLiteral("<%1 0x%2>").arg(QLatin1String(className)).arg(reinterpret_cast<quintptr>(object), 0, 16);
}

QString recordDescription(const char* className, const void* object, const QStringList& fields) {
    // The fields are filled in last, so a "%1" inside a field's text is not taken for a
    // placeholder.
    return QStringLiteral("<%1 0x%2 %3>")
        .arg(QLatin1String(className))
        .arg(reinterpret_cast<quintptr>(object), 0, 16)
        .arg(fields.join(u' '));
}

}  // namespace bridge
