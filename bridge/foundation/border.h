// Conversions at the border between the core and the Qt side: UTF-8
// `std::string` and `QString`, vectors and `QList`, key-value maps and
// `QVariantMap`, the list framework's values and `QVariant`.
//
// Texts. Bytes from the core that are not UTF-8 give a null `QString`; every
// other text from the core is non-null ("" for none). Two readings:
//  - `toQString`, for what the core's objects answer (proxies, views,
//    closures' and callbacks' arguments, list values): every byte, a zero
//    byte included;
//  - `columnToQString`, for what a table row stores (record wrappers'
//    getters, a statement's `stringValueAtIndex`): the text up to its first
//    zero byte.
// Into the core a text goes whole (`toStd`): a null `QString` as "", a zero
// character as a zero byte. A row's setter keeps it too, where its reading
// stops at the zero: cutting there would drop what the user typed or pasted
// after it, which the core stores as it is. So that a screen that writes
// back what it was shown changes nothing, `columnToStd` given the text a
// column shows keeps the column's stored bytes. Pure functions; any thread.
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
// Up to its zero byte; a null pointer is "".
QString toQString(const char* utf8);
std::string toStd(const QString& text);

QString columnToQString(const std::string& stored);
// `text` for a column that now holds `stored`: `stored` itself when `text`
// is what the column shows, else `toStd(text)`.
std::string columnToStd(const QString& text, const std::string& stored);
// A list or set of a row's texts as the row's getter shows them, in the
// container's order. These functions are every bridge's string-set and
// string-list conversions, one for any container of texts: a class per
// container that only holds its converters adds nothing in C++.
template <class Texts>
QStringList columnTexts(const Texts& stored) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(stored.size()));
    for (const std::string& text : stored) out.push_back(columnToQString(text));
    return out;
}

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
// (`ACDVariantUiConvertor`), which gives their registered wrapper. A double
// stays a double: an integer would drop its fraction from what a list
// sorts, groups or shows by.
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
