// The compose window's editor interface over the editor web view: the
// controller's events hear the page, mentions come back as the
// controller's records, and nothing is heard after `clear`.
#include <gtest/gtest.h>

#include "UI/Mail/Compose/compose_editor_adapter.h"

#ifdef QUENRAK_COMPOSE_EDITOR_ADAPTER

#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"

namespace {

using quenrak::test::evaluate;
using quenrak::test::waitForScript;

struct Events final : compose::ComposeEditorEvents {
    QList<zorvel::KVMInlineImageSource> inlineResources() override { return {}; }
    bool shouldAutoSave() override { return false; }
    void didAddFileFromWebView(const compose::AssetPtr&, bool) override {}
    void didAddInlineAttachment(const WANAttachment&, const QString&) override {}
    void willPickImage() override {}
    void contentDidLoaded() override { ++loaded; }
    void styleProperty(unsigned kind, const QVariant&) override { kinds.push_back(kind); }
    void toggleAutoSave() override {}
    void saveDraft(const QString&, bool) override {}
    void atRecipientsChanged() override { ++mentionChanges; }
    int loaded = 0, mentionChanges = 0;
    QList<unsigned> kinds;
};

class ComposeEditorAdapterUiTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    compose::ComposeEditorView view_;
    compose::ComposeEditorAdapter adapter_{view_};
    Events events_;
};

TEST_F(ComposeEditorAdapterUiTest, TheControllersEventsHearTheMailPage) {
    adapter_.setEvents(&events_);
    adapter_.setComposeTemplate(QString());
    zorvel::KVMEditorBody body;
    body.body = QStringLiteral("<p>to <span class=\"at-mention\" data-email=\"bob@quenrak.test\" "
                               "data-name=\"Bob\">@Bob</span></p>");
    adapter_.loadBody(body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events_.loaded == 1; }, 20000));
    EXPECT_TRUE(view_.pageUrl().path().endsWith(QLatin1String("/mail_compose.html")));

    std::optional<QList<compose::AtMention>> mentions;
    bool done = false;
    adapter_.processAtContent([&](const auto& answer) {
        mentions = answer;
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    ASSERT_TRUE(mentions);
    EXPECT_EQ(*mentions, (QList<compose::AtMention>{{QStringLiteral("bob@quenrak.test"), QStringLiteral("Bob")}}));

    adapter_.toggleBold();
    EXPECT_TRUE(QTest::qWaitFor([&] { return events_.kinds.contains(compose::kStyleBold); }, 5000));

    adapter_.clear();
    const int kinds = events_.kinds.size();
    evaluate(*view_.page(), QStringLiteral("document.execCommand('insertText', false, 'x'); true"));
    QTest::qWait(200);
    EXPECT_EQ(events_.kinds.size(), kinds);
}

}  // namespace

#endif
