// Native calls into a page run in its application world: dictionaries and
// arrays arrive as JSON text, a value that is no JSON is not passed, and
// the page's answer comes back as a plain value.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "UI/Components/Zorvel/H5/kvm_js_caller.h"
#include "UI/Components/Zorvel/H5/quenrak_pages_scheme_handler.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace {

using zorvel::KVMJSCaller;

class JsCallerTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    QWebEngineProfile profile_;
    zorvel::QuenrakPagesSchemeHandler pages_;
    QWebEnginePage page_{&profile_};

    void SetUp() override {
        profile_.installUrlSchemeHandler(zorvel::kQuenrakScheme, &pages_);
        ASSERT_TRUE(quenrak::test::loadAndWait(page_, QUrl(QStringLiteral("quenrak://pages/mail_filter/index.html"))));
        // Records each call's arguments as "type:value" texts.
        quenrak::test::evaluate(page_, QStringLiteral(
            "window.calls = [];"
            "window.probe = function () { calls.push(Array.prototype.slice.call(arguments).map(function (a) {"
            "  return typeof a + ':' + (typeof a === 'object' ? JSON.stringify(a) : String(a)); }).join('|'));"
            "  return 'done'; };"
            "window.answer = { plain: function () { return {a: [1, {b: 2}], f: function () {}, n: null}; },"
            "  fn: function () { return function () {}; }, node: function () { return document.body; },"
            "  number: function () { return 42; } };"
            "true"));
    }
    void TearDown() override { profile_.removeAllUrlSchemeHandlers(); }

    // The recorded arguments of the calls, once `count` have come.
    QStringList calls(int count) {
        quenrak::test::waitForScript(page_, QStringLiteral("calls.length >= %1").arg(count));
        return quenrak::test::evaluate(page_, QStringLiteral("calls")).toStringList();
    }
    QVariant answerOf(const QString& name) {
        auto answer = std::make_shared<std::pair<bool, QVariant>>(false, QStringLiteral("unanswered"));
        KVMJSCaller::callFunctionWithParams(&page_, name, {}, [answer](const QVariant& value) {
            *answer = {true, value};
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer->first; }, 10000));
        return answer->second;
    }
};

TEST_F(JsCallerTest, ArgumentsCrossAsJSONText) {
    KVMJSCaller::callFunctionWithDict(&page_, QStringLiteral("probe"), {{QStringLiteral("a"), 1}});
    KVMJSCaller::callFunctionWithDict(&page_, QStringLiteral("probe"), {});
    KVMJSCaller::callFunctionWithArray(&page_, QStringLiteral("probe"), {1, QDateTime::currentDateTime()});
    KVMJSCaller::callFunctionWithArray(&page_, QStringLiteral("probe"), {1, QStringLiteral("x")});
    KVMJSCaller::callFunctionWithString(&page_, QStringLiteral("probe"), QString());
    KVMJSCaller::callWithString(&page_, QStringLiteral("probe"), QString());
    KVMJSCaller::callFunctionWithNumber(&page_, QStringLiteral("probe"), 1);
    KVMJSCaller::callFunctionWithParams(&page_, QStringLiteral("probe"),
                                        {QStringLiteral("s"), true, QVariantMap{{QStringLiteral("k"), 2}}});
    const QStringList got = calls(7);
    ASSERT_EQ(got.size(), 7);
    // {"a":1} arrives as its pretty-printed text, not as an object.
    EXPECT_TRUE(got[0].startsWith(QStringLiteral("string:{\n"))) << got[0].toStdString();
    EXPECT_TRUE(got[0].contains(QStringLiteral("\"a\": 1")));
    EXPECT_EQ(got[1], QString());
    // An array holding a date: no argument at all.
    EXPECT_EQ(got[2], QString());
    EXPECT_TRUE(got[3].startsWith(QStringLiteral("string:[")));
    EXPECT_EQ(got[4], QStringLiteral("string:"));
    EXPECT_EQ(got[5], QStringLiteral("number:1"));
    EXPECT_TRUE(got[6].startsWith(QStringLiteral("string:s|boolean:true|string:{")));
}

TEST_F(JsCallerTest, AnswersComeBackAsPlainValues) {
    EXPECT_EQ(answerOf(QStringLiteral("answer.number")).toInt(), 42);
    const QVariantMap plain = answerOf(QStringLiteral("answer.plain")).toMap();
    EXPECT_EQ(plain.value(QStringLiteral("a")).toList().size(), 2);
    EXPECT_EQ(plain.value(QStringLiteral("a")).toList().at(1).toMap().value(QStringLiteral("b")).toInt(), 2);
    EXPECT_FALSE(plain.contains(QStringLiteral("f")));
    // Functions and nodes do not cross; nor does anything from a name the page
    // lacks or a text that is no function name.
    EXPECT_FALSE(answerOf(QStringLiteral("answer.fn")).isValid());
    EXPECT_FALSE(answerOf(QStringLiteral("answer.node")).isValid());
    EXPECT_FALSE(answerOf(QStringLiteral("nothing.here")).isValid());
    EXPECT_FALSE(answerOf(QStringLiteral("probe(); window.injected = 1; probe")).isValid());
    EXPECT_EQ(quenrak::test::evaluate(page_, QStringLiteral("typeof window.injected")).toString(),
              QStringLiteral("undefined"));
    EXPECT_EQ(answerOf(QStringLiteral("probe")).toString(), QStringLiteral("done"));
}

}  // namespace
