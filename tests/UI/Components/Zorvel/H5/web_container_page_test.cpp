// The web container's native side without a page: what a page request
// becomes, the request keys and canned answers, the local operations'
// windows, the contacts section's refreshes, and the answers that reach a
// page function (in order, on the GUI thread).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <thread>

#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Zorvel/H5/kv_web_callbacks.h"
#include "UI/Components/Zorvel/H5/kv_web_contact_local_handler_dispatcher.h"
#include "UI/Components/Zorvel/H5/kv_web_contact_view_controller.h"
#include "UI/Components/Zorvel/H5/kv_web_container_interceptor.h"
#include "UI/Components/Zorvel/H5/kv_web_request_represent.h"
#include "UI/Components/Zorvel/H5/kvm_js_caller.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "tests/UI/ui_test_app.h"

namespace {

using zorvel::KVWebContainerInterceptor;

// The page's side of a bridge object: what reached each page function.
struct HeardAnswers {
    // Must be made before the first answer is triggered, since earlier signals are lost. The
    // connections hold this, so the struct has to stay where it is while the object can still
    // emit.
    explicit HeardAnswers(zorvel::BridgeObject& object) {
        QObject::connect(&object, &zorvel::BridgeObject::callbackAnswered, &object,
                         [this](int id, const QVariant& value) {
                             answers.push_back({id, value});
                             // Once false it stays false, so a single delivery on another thread
                             // is still visible at the end.
                             onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
                         });
        QObject::connect(&object, &zorvel::BridgeObject::callbackDropped, &object,
                         [this](int id) { dropped.push_back(id); });
    }
    // Runs the event loop until at least this many answers have come, for five seconds at most.
    // More may have arrived, so it gives no upper limit.
    bool waitFor(size_t count) {
        return QTest::qWaitFor([&] { return answers.size() >= count; }, 5000);
    }
    std::vector<std::pair<int, QVariant>> answers;
    std::vector<int> dropped;
    bool onGuiThread = true;
};

class WebContainerPageTest : public ::testing::Test, public quenrak::test::UiAppFirst {};

TEST_F(WebContainerPageTest, PageRequestDataBecomesCompactJSONParameters) {
    // The whole data is decoded first, then split at "&" and "=". "x=1%262" becomes "x=1&2", and
    // the piece "2" has no "=" and is dropped. "q=a%3Db" becomes "q=a=b", which has one "=" too
    // many and is dropped as well. Data that cannot be decoded gives an empty text, whereas empty
    // data gives "{}", so the two can be told apart.
    const struct {
        const char* data;
        const char* params;
    } cases[] = {
        {"a=1&b=2", R"({"a":"1","b":"2"})"},
        {"a=1&flag", R"({"a":"1"})"},
        // Decoded before it is split: the escaped "&" and "=" count.
        {"x=1%262", R"({"x":"1"})"},
        {"q=a%3Db", "{}"},
        {"name=%E5%BC%A0", R"({"name":"张"})"},
        // An invalid escape or bytes that are no UTF-8: no parameters at all.
        {"a=%zz", ""},
        {"a=%4", ""},
        {"a=%FF", ""},
        {"", "{}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KVWebContainerInterceptor::paramsText(QString::fromUtf8(c.data)), QString::fromUtf8(c.params))
            << c.data;
    }
}

TEST_F(WebContainerPageTest, AjaxInTheMethodIsReadAsOpenapi) {
    // Replaces "ajax" wherever it occurs and minds the case, so "Ajax" stays and "ajax/ajax"
    // changes twice.
    EXPECT_EQ(KVWebContainerInterceptor::requestMethod(QStringLiteral("ajax/getList")), QStringLiteral("openapi/getList"));
    EXPECT_EQ(KVWebContainerInterceptor::requestMethod(QStringLiteral("Ajax/getList")), QStringLiteral("Ajax/getList"));
    EXPECT_EQ(KVWebContainerInterceptor::requestMethod(QStringLiteral("ajax/ajax")), QStringLiteral("openapi/openapi"));
}

TEST_F(WebContainerPageTest, TheProfileCarriesParsedAliasesAndTheLanguage) {
    // The aliases arrive as JSON text and leave as a list, while other entries pass through as
    // strings. The language comes from the second argument, not from the module's map.
    const QVariantMap profile = KVWebContainerInterceptor::userProfile(
        {{"email", "a@x.test"}, {"aliases", R"(["b@x.test","c@x.test"])"}}, QStringLiteral("zh-Hans"));
    EXPECT_EQ(profile.value(QStringLiteral("email")).toString(), QStringLiteral("a@x.test"));
    EXPECT_EQ(profile.value(QStringLiteral("aliases")).toList().size(), 2);
    EXPECT_EQ(profile.value(QStringLiteral("lang")).toString(), QStringLiteral("zh-Hans"));

    // Aliases that do not parse are left out entirely, so the page never gets broken text under
    // that key, and the rest of the profile still arrives.
    const QVariantMap broken = KVWebContainerInterceptor::userProfile({{"aliases", "[b@"}}, QStringLiteral("en"));
    EXPECT_FALSE(broken.contains(QStringLiteral("aliases")));
    EXPECT_EQ(broken.value(QStringLiteral("lang")).toString(), QStringLiteral("en"));
}

TEST_F(WebContainerPageTest, RequestKeysAndCannedAnswers) {
    using zorvel::KVWebRequestRepresent;
    // What identifies a request depends on its function. callCommonMethod is known by its
    // funcName, so parameters that do not parse leave it with an empty key. queryMimeItems adds
    // the storage type after a colon. Other functions stand for themselves, and a funcName among
    // their parameters is ignored.
    const struct {
        const char* function;
        const char* params;
        const char* key;
    } cases[] = {
        {"openapi/callCommonMethod", R"({"funcName":"X"})", "X"},
        {"openapi/callCommonMethod", "not json", ""},
        {"queryMimeItems", R"({"storageType":"S"})", "queryMimeItems:S"},
        {"contact/getList", R"({"funcName":"X"})", "contact/getList"},
    };
    for (const auto& c : cases) {
        const auto request = KVWebRequestRepresent::reprenst(QStringLiteral("m"), QString::fromUtf8(c.function),
                                                             QString::fromUtf8(c.params));
        EXPECT_EQ(request.requestKey(), QString::fromUtf8(c.key)) << c.function << " " << c.params;
    }

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile answer(folder.filePath(QStringLiteral("list.txt")));
    ASSERT_TRUE(answer.open(QIODevice::WriteOnly));
    answer.write("{&quot;code&quot;:200}");
    // Closing writes out the buffered text; the mock opens the file by its name later and has to
    // find it complete.
    answer.close();
    zorvel::KVWebContactRequestMock mock(folder.path());
    const auto list = KVWebRequestRepresent::reprenst(QStringLiteral("m"), QStringLiteral("getList"), {});
    // Before anything is registered for the request, the answer is empty.
    EXPECT_EQ(mock.response(list), QString());
    mock.registerMock(list, QStringLiteral("list"));
    // The file is found by the registered name plus ".txt", and the &quot; in it is turned back
    // into a quotation mark, so the page receives valid JSON.
    EXPECT_EQ(mock.response(list), QStringLiteral("{\"code\":200}"));
    // Registering the same request again replaces the earlier name. A name that steps out of the
    // folder gives an empty answer.
    mock.registerMock(list, QStringLiteral("../list"));
    EXPECT_EQ(mock.response(list), QString());
}

// The windows the local operations open, by key.
class FakeWindows final : public zorvel::WebContainerWindows {
public:
    // True means that a window with this key exists and was raised, and the dispatcher then opens
    // no other. Windows never close in this fake, so a key stays held once opened.
    bool bringToFront(const QString& key) override {
        if (!held.contains(key)) return false;
        fronted.push_back(key);
        return true;
    }
    void openReplyWindow(const WANMail&, bool, const QString& key) override { held.push_back(key); }
    void openForwardWindow(const WANMail&, const QString& key) override { held.push_back(key); }
    void openComposeWindow(const QString& email, const QString&) override { composed.push_back(email); }
    void showMail(const WANMail& mail) override { shown.push_back(mail.itemID()); }
    // Records only whether the contact was null, which is how an editor for a new contact differs
    // from one for an existing contact.
    void showContactEditor(const WANContact& contact, const QString&) override { editors.push_back(contact.isNull()); }

    QStringList held, fronted, composed, shown;
    std::vector<bool> editors;
};

// Goes through a mutable record, so a mail with nothing but an id can be made.
std::shared_ptr<wan::Mail> mailWithId(const QString& id) {
    WANMutableMail mail;
    mail.setItemID(id);
    return mail.toCore();
}

TEST_F(WebContainerPageTest, ReplyingTwiceBringsTheFirstWindowBack) {
    auto windows = std::make_shared<FakeWindows>();
    zorvel::KVWebContactLocalHanlderDispatcher dispatcher(windows);
    const WANMail m(mailWithId(QStringLiteral("m")));
    dispatcher.ReplayMail(m, false);
    dispatcher.ReplayMail(m, false);
    dispatcher.ReplayMail(m, true);
    dispatcher.ForwardMail(m);
    dispatcher.ForwardMail(m);
    dispatcher.ReplayMail(WANMail(), false);
    // The key joins the kind of window and the mail's id. The first reply opens "3:m" and the
    // second brings it back; the reply with true is another kind and opens "4:m"; the forward
    // opens "5:m" and is brought back once. The null mail leaves no trace in either list.
    EXPECT_EQ(windows->held, (QStringList{QStringLiteral("3:m"), QStringLiteral("4:m"), QStringLiteral("5:m")}));
    EXPECT_EQ(windows->fronted, (QStringList{QStringLiteral("3:m"), QStringLiteral("5:m")}));

    // Writing to the same recipient twice opens two windows.
    WANMutableAttendee to;
    to.setEmail(QStringLiteral("b@x.test"));
    dispatcher.WriteMail(to);
    dispatcher.WriteMail(to);
    // Writing does not ask for an existing window, so each call reaches openComposeWindow.
    EXPECT_EQ(windows->composed.size(), 2);

    dispatcher.ViewMail(m);
    dispatcher.AddContact();
    dispatcher.CreateContact();
    EXPECT_EQ(windows->shown, QStringList{QStringLiteral("m")});
    // AddContact and CreateContact do the same here: each opens the editor with a null contact.
    EXPECT_EQ(windows->editors, (std::vector<bool>{true, true}));
}

// The contact folders of the account and the refreshes asked for.
class FakeContactsKit final : public zorvel::ContactsKit {
public:
    QList<WANFolder> contactFolders(const WANAccount&) override { return folders; }
    // Joins the names of one call into one string, so the number of entries is the number of
    // requests and each entry shows its group.
    void refreshContactInFolders(const QList<WANFolder>& group, const WANAccount&) override {
        QStringList names;
        for (const auto& folder : group) names.push_back(folder.name());
        refreshed.push_back(names.join(QLatin1Char(',')));
    }
    QList<WANFolder> folders;
    QStringList refreshed;
};

// Puts a clock moved by hand in place of the real one, so a delay of seconds is tested without
// waiting and to the millisecond.
class WebContactControllerTest : public WebContainerPageTest {
protected:
    std::shared_ptr<FakeContactsKit> kit_ = std::make_shared<FakeContactsKit>();
    std::shared_ptr<kvm::ManualUiClock> clock_ = std::make_shared<kvm::ManualUiClock>();
    QStringList opened_;

    void SetUp() override { kvm::setUiClock(clock_); }
    // The clock is shared by the whole process, so it has to be given back, or later tests would
    // run on a clock that nobody moves.
    void TearDown() override { kvm::setUiClock(nullptr); }

    zorvel::WebContactServices services() {
        zorvel::WebContactServices out;
        out.contacts = kit_;
        out.firstAccount = [] { return std::optional<WANAccount>(WANMutableAccount()); };
        // There is no module for the account, so these tests also require the controller to work
        // without one.
        out.containerModule = [](const WANAccount&) { return nullptr; };
        out.openURL = [this](const QString& url) { opened_.push_back(url); };
        return out;
    }
    // Adds to the folders already there; a test that wants a new set clears the list first.
    void setFolders(const QStringList& names) {
        for (const QString& name : names) {
            WANMutableFolder folder;
            folder.setName(name);
            kit_->folders.push_back(folder);
        }
    }
};

TEST_F(WebContactControllerTest, FoldersButAllAreRefreshedFiveAtATime) {
    setFolders({QStringLiteral("all"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G")});
    zorvel::KVWebContactController controller(services());
    controller.willShowPage();
    // Of the eight folders "all" is left out, and the remaining seven go out as a full group of
    // five and a rest of two, in their given order.
    EXPECT_EQ(kit_->refreshed, (QStringList{QStringLiteral("A,B,C,D,E"), QStringLiteral("F,G")}));

    // Nothing but "all": no request with an empty list.
    kit_->folders.clear();
    // Cleared as well, so that the check below speaks of the second call only.
    kit_->refreshed.clear();
    setFolders({QStringLiteral("all")});
    controller.willShowPage();
    EXPECT_TRUE(kit_->refreshed.isEmpty());

    controller.onCreateNew();
    // Creating a contact goes through the openURL service with an address of the application's
    // scheme, and not through a window.
    EXPECT_EQ(opened_, QStringList{QStringLiteral("quenrak://contact/create")});
}

TEST_F(WebContactControllerTest, RefreshTellsTheWindowThreeSecondsLater) {
    setFolders({QStringLiteral("A")});
    zorvel::KVWebContactController controller(services());
    int reloads = 0;
    int finished = 0;
    // The first function reloads the page and runs within the call; the second reports the end and
    // depends on the clock.
    controller.onRefresh([&] { ++reloads; }, [&] { ++finished; });
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(kit_->refreshed.size(), 1);
    // One millisecond short of three seconds nothing may happen; the next step reaches 3000
    // exactly and calls the function once.
    clock_->advance(2999);
    EXPECT_EQ(finished, 0);
    clock_->advance(1);
    EXPECT_EQ(finished, 1);
}

TEST_F(WebContainerPageTest, StringCallbacksHandTheTextOrItsJSONValue) {
    zorvel::BridgeObject object;
    HeardAnswers heard(object);
    auto text = zorvel::KVWebStringCallback::makeCallback(&object, 1);
    auto json = zorvel::KVWebStringCallback::makeJSONCallback(&object, 2);
    text->call(R"({"a":1})");
    // The JSON callback parses each text on its own and takes single values such as 42 too, not
    // just objects and arrays.
    json->call("[1,2]");
    json->call("42");
    json->call("no json");
    json->call(R"({"a":1})");
    zorvel::KVWebIntCallback::makeCallback(&object, 3)->call(7);
    // Six calls through three callbacks of one object. Their answers arrive in the order of the
    // calls, which the indexes below rely on.
    ASSERT_TRUE(heard.waitFor(6));
    EXPECT_EQ(heard.answers[0].second, QVariant(QStringLiteral(R"({"a":1})")));
    // Numbers from parsed JSON reach the page side as doubles.
    EXPECT_EQ(heard.answers[1].second.toList(), (QVariantList{1.0, 2.0}));
    EXPECT_EQ(heard.answers[2].second.toDouble(), 42.0);
    // Text that does not parse arrives as an empty object, so the page's function is still called
    // and gets neither the raw text nor nothing.
    EXPECT_EQ(heard.answers[3].second.typeId(), QMetaType::QVariantMap);
    EXPECT_TRUE(heard.answers[3].second.toMap().isEmpty());
    EXPECT_EQ(heard.answers[4].second.toMap().value(QStringLiteral("a")).toDouble(), 1.0);
    EXPECT_EQ(heard.answers[5], (std::pair<int, QVariant>{3, 7}));

    // A callback the core lets go tells the page to forget its function.
    auto forgot = [&](int id) { return std::find(heard.dropped.begin(), heard.dropped.end(), id) != heard.dropped.end(); };
    // While the callback is still owned, its page function may be called again, so it must not be
    // forgotten after the first answer.
    EXPECT_FALSE(forgot(1));
    text.reset();
    // Letting go of the last reference sends the notice, which is delivered through the event loop
    // and therefore waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return forgot(1); }, 5000));
    // The JSON callback is still held here, so releasing one must not drop the function of
    // another.
    EXPECT_FALSE(forgot(2));
}

TEST_F(WebContainerPageTest, AjaxAnswersReachThePageInOrderOnTheGuiThread) {
    zorvel::BridgeObject object;
    HeardAnswers heard(object);
    auto wrapper = zorvel::KVWebAjaxCallbackWrapper::callback(&object, 9);
    wrapper->call("first");
    // The lambda owns its own reference to the wrapper, so the callback lives as long as the
    // thread uses it.
    std::thread core([wrapper] {
        for (const char* text : {"second", "third", "fourth"}) wrapper->call(text);
    });
    // Joining first means that all four calls have returned before the check below. The list is
    // still empty because the event loop has not run since, and it also fixes the order: "first"
    // was sent before the thread started.
    core.join();
    // Nothing is delivered inside the call itself.
    EXPECT_TRUE(heard.answers.empty());
    ASSERT_TRUE(heard.waitFor(4));
    QStringList texts;
    for (const auto& [id, value] : heard.answers) {
        // The id tells the page which of its functions is meant, so it has to be the same for each
        // answer.
        EXPECT_EQ(id, 9);
        texts.push_back(value.toString());
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third"),
                                  QStringLiteral("fourth")}));
    EXPECT_TRUE(heard.onGuiThread);

    // An answer that comes after the page object is gone reaches nothing.
    auto late = std::make_unique<zorvel::BridgeObject>();
    auto orphan = zorvel::KVWebAjaxCallbackWrapper::callback(late.get(), 1);
    late.reset();
    // The callback outlives its page object, so this call must notice that the object is gone
    // instead of using it.
    orphan->call("late");
    // Gives a delivery that was queued by mistake the chance to run; the test passes if nothing
    // breaks.
    QTest::qWait(10);
}

TEST_F(WebContainerPageTest, JSONTextForPagesAndParsedAnswers) {
    const QString pretty = zorvel::jsonfy({{QStringLiteral("a"), 1}}, true);
    // The first argument is the value and the second asks for line breaks. The layout is not
    // compared, only that there are some and that the text reads back to the same value.
    EXPECT_TRUE(pretty.contains(QLatin1Char('\n')));
    EXPECT_EQ(QJsonDocument::fromJson(pretty.toUtf8()).object().value(QStringLiteral("a")).toInt(), 1);
    EXPECT_EQ(zorvel::jsonfy({{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringLiteral("x")}}, false),
              QStringLiteral(R"({"a":1,"b":"x"})"));
    // A value that is no JSON value makes the whole text "{}".
    EXPECT_EQ(zorvel::jsonfy({{QStringLiteral("when"), QDateTime::currentDateTime()}}, true), QStringLiteral("{}"));
    // NaN has no form in JSON and is treated like the date above: the whole object is given up,
    // not just the one key.
    EXPECT_EQ(zorvel::jsonfy({{QStringLiteral("n"), std::nan("")}}, false), QStringLiteral("{}"));
    // One unfit element makes the whole list unfit, so the check goes into containers.
    EXPECT_FALSE(zorvel::KVMJSCaller::isJSONValue(QVariantList{1, QDateTime::currentDateTime()}));

    // A fragment is exactly one complete JSON value of whatever kind. "1,2" holds two, "[1" is cut
    // off, and an empty text holds none. Since "null" is valid, a caller has to look at ok to tell
    // it from a failure.
    const struct {
        const char* text;
        bool ok;
    } fragments[] = {{"42", true}, {"\"s\"", true}, {"true", true}, {"null", true}, {"[1,2]", true},
                     {"{}", true}, {"1,2", false},  {"", false},    {"x", false},    {"[1", false}};
    for (const auto& f : fragments) {
        // Starts as false, so the rows marked true prove that the parser sets it.
        bool ok = false;
        zorvel::parseJSONFragment(f.text, &ok);
        EXPECT_EQ(ok, f.ok) << f.text;
    }

    // A name is one or more identifiers joined by single dots; "_", "$" and, after the first
    // character, digits may occur.
    for (const char* name : {"execCommand", "QSHBridgeUtil.isArray", "_a$1"}) {
        EXPECT_TRUE(zorvel::KVMJSCaller::isFunctionName(QString::fromLatin1(name))) << name;
    }
    // Anything that could do more than name a function is turned down: calls, several statements,
    // index access and spaces. An empty text, an empty part between dots and a leading digit fail
    // as well.
    for (const char* name : {"", "alert(1)", "a;b", "a..b", "1a", "a.b()", "a b", "a['b']"}) {
        EXPECT_FALSE(zorvel::KVMJSCaller::isFunctionName(QString::fromLatin1(name))) << name;
    }
}

}  // namespace
