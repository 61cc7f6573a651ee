// Native calls into a page: `KVMJSCaller` runs a page function, named by
// its global name (dotted parts allowed, nothing else), in the page's
// application world, with JSON arguments. A dictionary or array never
// arrives as a script object: it goes as its JSON text (pretty-printed) in
// one string argument, which the page parses. The page's answer comes back
// through `done`, once, as a plain `QVariant` (invalid when the page has no
// such function, answers nothing plain, or there is no page).
//
// JSON values here are strings, booleans, finite numbers, null, and lists
// and maps of them; anything else (a date, a byte array, an object) makes a
// value that cannot be written.
//
// GUI thread.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class QWebEnginePage;

namespace zorvel {

class KVMJSCaller {
public:
    using Answer = std::function<void(const QVariant&)>;

    // One argument, the dictionary's JSON text; none for an empty map.
    static void callFunctionWithDict(QWebEnginePage* page, const QString& name, const QVariantMap& dict,
                                     Answer done = {});
    // One argument, the text itself, also when it is empty.
    static void callFunctionWithString(QWebEnginePage* page, const QString& name, const QString& text,
                                       Answer done = {});
    // One argument, the array's JSON text; none for an empty array or one
    // that cannot be written.
    static void callFunctionWithArray(QWebEnginePage* page, const QString& name, const QVariantList& array,
                                      Answer done = {});
    static void callFunctionWithNumber(QWebEnginePage* page, const QString& name, qint64 number, Answer done = {});
    // The elements are the arguments, in order; a dictionary or array among
    // them goes as its JSON text, a value that cannot be written as null.
    static void callFunctionWithParams(QWebEnginePage* page, const QString& name, const QVariantList& params,
                                       Answer done = {});
    // As `callFunctionWithString`, but an empty text calls nothing (and
    // answers invalid).
    static void callWithString(QWebEnginePage* page, const QString& name, const QString& text, Answer done = {});

    // A global name: identifiers joined by dots.
    static bool isFunctionName(const QString& name);
    static bool isJSONValue(const QVariant& value);
    // The script text of one call (the arguments already JSON values).
    static QString callScript(const QString& name, const QVariantList& arguments);

private:
    static void run(QWebEnginePage* page, const QString& name, const QVariantList& arguments, Answer done);
};

// The JSON text of a dictionary, pretty-printed or compact; "{}" (after an
// error line) when a value cannot be written.
QString jsonfy(const QVariantMap& dict, bool prettyPrinted);
// The JSON text of any JSON value; empty when it cannot be written.
QString jsonText(const QVariant& value, bool prettyPrinted);
// Parses JSON text, a bare number, string or literal accepted; invalid when
// it does not parse.
QVariant parseJSONFragment(const QByteArray& text, bool* ok = nullptr);

}  // namespace zorvel
