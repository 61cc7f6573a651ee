// The compose window's editor interface over the editor web view, here
// with an interface of the controller's shape: the events hear the page,
// mentions come back as the controller's records, and nothing is heard
// after `clear`.
#include <gtest/gtest.h>

#include "UI/Mail/Compose/compose_editor_adapter.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace {

// The controller's records and interfaces, as its views header has them.
using AssetPtr = std::shared_ptr<zorvel::WANAsset>;
enum : unsigned { kStyleBold = 3 };

// The tests fill this as an aggregate, so the address has to stay before the name. The defaulted
// comparison is what lets whole lists of mentions be compared.
struct AdapterAtMention {
    QString email;
    QString displayName;
    bool operator==(const AdapterAtMention&) const = default;
};

// What the adapter tells its listener. The two methods with empty bodies may be left out by an
// implementer; the others have to be given.
class ComposeEditorEvents {
public:
    virtual ~ComposeEditorEvents() = default;
    virtual QList<zorvel::KVMInlineImageSource> inlineResources() = 0;
    virtual bool shouldAutoSave() = 0;
    virtual void webFrameHeightDidUpdate(double) {}
    virtual void didAddFileFromWebView(const AssetPtr& asset, bool isBigAttachment) = 0;
    virtual void didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) = 0;
    virtual void willPickImage() = 0;
    virtual void contentDidLoaded() {}
    virtual void styleProperty(unsigned kind, const QVariant& value) = 0;
    virtual void toggleAutoSave() = 0;
    virtual void saveDraft(const QString& content, bool isFullBody) = 0;
    virtual void atRecipientsChanged() = 0;
};

// The reads answer through callbacks because the page is asked and replies later. An answer
// without a value means nothing could be read, which differs from an empty list, the reply of a
// page that holds no mentions. The names and signatures here are what the adapter template is
// built against, so a change has to be made on both sides.
class ComposeEditorUI {
public:
    using BodyAnswer = std::function<void(const std::optional<zorvel::KVMComposeBodyResult>&)>;
    using CidsAnswer = std::function<void(const QStringList&)>;
    using MentionsAnswer = std::function<void(const std::optional<QList<AdapterAtMention>>&)>;
    virtual ~ComposeEditorUI() = default;
    virtual void setEvents(ComposeEditorEvents* events) = 0;
    virtual void setComposeTemplate(const QString& pageTemplate) = 0;
    virtual void loadBody(const zorvel::KVMEditorBody& body) = 0;
    virtual void getPrepareSendBody(bool unwrap, bool includeInlineAttachments, BodyAnswer done) = 0;
    virtual void ensureInlineImages(CidsAnswer done) = 0;
    virtual void processAtContent(MentionsAnswer done) = 0;
    virtual void pauseAutoSave() = 0;
    virtual void resumeAutoSave() = 0;
    virtual void saveDraftNow(std::function<void()> asked) = 0;
    virtual void setFocus(bool focus) = 0;
    virtual void clear() = 0;
    virtual void toggleBold() = 0;
    virtual void toggleItalic() = 0;
    virtual void toggleUnderline() = 0;
    virtual void setBodyTextColor(const QColor& colour) = 0;
    virtual void setBodyBackgroundColor(const QColor& colour) = 0;
    virtual void setBodyTextFontFamily(const QString& family) = 0;
    virtual void setBodyTextFontSize(unsigned points) = 0;
    virtual void setAlignment(unsigned alignment) = 0;
    virtual void setLineHeight(double factor) = 0;
    virtual void checkSpell() = 0;
    virtual void insertTable(unsigned rows, unsigned columns) = 0;
    virtual void markLink(const QString& address) = 0;
    virtual void setListBullets(const QString& style) = 0;
    virtual void insertImage(const AssetPtr& asset) = 0;
};

using Adapter = compose::ComposeEditorAdapterT<ComposeEditorUI, ComposeEditorEvents, AdapterAtMention>;

using quenrak::test::evaluate;
using quenrak::test::waitForScript;

// Counts the three kinds of event the test looks at and ignores the rest. It refuses auto save, so
// no drafts mix into what is heard.
struct AdapterEvents final : ComposeEditorEvents {
    QList<zorvel::KVMInlineImageSource> inlineResources() override { return {}; }
    bool shouldAutoSave() override { return false; }
    void didAddFileFromWebView(const AssetPtr&, bool) override {}
    void didAddInlineAttachment(const WANAttachment&, const QString&) override {}
    void willPickImage() override {}
    void contentDidLoaded() override { ++loaded; }
    void styleProperty(unsigned kind, const QVariant&) override { kinds.push_back(kind); }
    void toggleAutoSave() override {}
    void saveDraft(const QString&, bool) override {}
    void atRecipientsChanged() override { ++mentionChanges; }
    int loaded = 0, mentionChanges = 0;
    // In order of arrival with repeats kept, so its size grows with every style report and can
    // show that none came.
    QList<unsigned> kinds;
};

// `WebAppFirst` is a base and not a member because bases are built before members: its constructor
// has run by the time `view_` is made.
class ComposeEditorAdapterUiTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    // Has to stay ahead of `adapter_`, which is built over it, so that the view exists first and
    // is destroyed after the adapter.
    compose::ComposeEditorView view_;
    Adapter adapter_{view_};
    AdapterEvents events_;
};

TEST_F(ComposeEditorAdapterUiTest, TheControllersEventsHearTheMailPage) {
    // Set before the body is loaded; otherwise the page's report that its content is in could come
    // while nobody listens, and the wait for `loaded` would run out.
    adapter_.setEvents(&events_);
    adapter_.setComposeTemplate(QString());
    zorvel::KVMEditorBody body;
    body.body = QStringLiteral("<p>to <span class=\"at-mention\" data-email=\"bob@quenrak.test\" "
                               "data-name=\"Bob\">@Bob</span></p>");
    adapter_.loadBody(body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events_.loaded == 1; }, 20000));
    EXPECT_TRUE(view_.pageUrl().path().endsWith(QLatin1String("/mail_compose.html")));

    std::optional<QList<AdapterAtMention>> mentions;
    // Kept apart from `mentions`, since an answer may hold no value and would then look the same
    // as no answer yet.
    bool done = false;
    adapter_.processAtContent([&](const auto& answer) {
        mentions = answer;
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(mentions);
    // The address comes from `data-email` and the name from `data-name`, so it is "Bob" and not
    // the "@Bob" of the text.
    EXPECT_EQ(*mentions, (QList<AdapterAtMention>{{QStringLiteral("bob@quenrak.test"), QStringLiteral("Bob")}}));

    // A full circle: the command goes to the page, and the page reports the style at the caret,
    // which comes back as kind 3.
    adapter_.toggleBold();
    EXPECT_TRUE(QTest::qWaitFor([&] { return events_.kinds.contains(kStyleBold); }, 5000));

    adapter_.clear();
    // Counted after `clear`, so reports that came before it do not matter. The text is then put in
    // by script, past the adapter, and the page may react to it; the short wait gives a report the
    // time to come through if the events were still connected.
    const int kinds = events_.kinds.size();
    evaluate(*view_.page(), QStringLiteral("document.execCommand('insertText', false, 'x'); true"));
    QTest::qWait(200);
    EXPECT_EQ(events_.kinds.size(), kinds);
}

}  // namespace
