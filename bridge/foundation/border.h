// Conversions at the border between the core and the Qt side: UTF-8
// `std::string` and `QString`, vectors and `QList`, key-value maps and
// `QVariantMap`, the list framework's values and `QVariant`.
//
// A null on either side becomes the empty value on the other: a null
// `QString` crosses as "", and no conversion yields a null `QString`, so
// that screens never tell null from empty. Invalid UTF-8 from the core
// becomes U+FFFD rather than being dropped. Pure functions; any thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "acd/values/acd_variant.h"

namespace bridge {

QString toQString(const std::string& utf8);
QString toQString(const char* utf8);
std::string toStd(const QString& text);

QStringList toQStringList(const std::vector<std::string>& texts);
std::vector<std::string> toStdStrings(const QStringList& texts);

template <class T, class Convert>
auto toQList(const std::vector<T>& values, Convert convert) {
    QList<decltype(convert(values.front()))> out;
    out.reserve(static_cast<qsizetype>(values.size()));
    for (const T& value : values) out.push_back(convert(value));
    return out;
}

template <class T, class Convert>
auto toStdVector(const QList<T>& values, Convert convert) {
    std::vector<decltype(convert(values.front()))> out;
    out.reserve(static_cast<size_t>(values.size()));
    for (const T& value : values) out.push_back(convert(value));
    return out;
}

QVariantMap toQVariantMap(const std::map<std::string, std::string>& values);
QVariantMap toQVariantMap(const std::unordered_map<std::string, std::string>& values);
// Each value as its text (`QVariant::toString`); a value without a text form
// crosses as "".
std::map<std::string, std::string> toStdStringMap(const QVariantMap& values);

// Numbers, texts and booleans of the list framework; null becomes an
// invalid `QVariant`. Objects go through the class-name registry
// (`ACDVariantUiConvertor`), which gives their registered wrapper.
QVariant toQVariant(const acd::ACDVariant& value);

// A number as the core's 64-bit integer: the fraction dropped, out of range
// clamped to the nearest end, NaN as 0.
int64_t truncatedToInt64(double value);

// "<ClassName 0x…>": how a field-less holder describes itself.
QString objectDescription(const char* className, const void* object);
// "<ClassName 0x… field:value …>": how a value record describes itself.
QString recordDescription(const char* className, const void* object, const QStringList& fields);
// A field's value in a description: a text as it is, a list of texts as
// "(a, b)", a flag as 1 or 0, a number in decimal.
inline QString describedValue(const QString& text) { return text; }
inline QString describedValue(const QStringList& texts) { return "(" + texts.join(", ") + ")"; }
inline QString describedValue(bool flag) { return flag ? QStringLiteral("1") : QStringLiteral("0"); }
template <class Number>
QString describedValue(Number number) {
    return QString::number(number);
}

}  // namespace bridge
