// The calendar compose page's decisions over a stand-in web-compose object,
// attachment list and page: the profile the page sees, removals by prefixed
// name, the save request after the pictures are brought up to date, the
// list's news and its failures.
#include <gtest/gtest.h>

#include <QTest>

#include "UI/Mail/Compose/h5_compose_controller.h"
#include "presenters/attachment/attachments_presenter.h"
#include "tests/UI/ui_test_app.h"
#include "web_container/zorvel_gen/web_compose.h"

namespace {

using compose::H5ComposeController;

// An attachment row with only a name and a size, the two values the page is shown. The rest
// returns empty values; isLocalExist says true, so the row passes as a file that is already there.
struct Row final : zorvel_gen::AttachmentViewModel {
    explicit Row(std::string name, std::string size = "1 KB") : name_(std::move(name)), size_(std::move(size)) {}
    int32_t modelId() override { return 0; }
    std::string localUrl() override { return {}; }
    std::string thumbnailUrl() override { return {}; }
    std::shared_ptr<wan::Attachment> dataModel() override { return nullptr; }
    std::shared_ptr<wan::BigAttachment> bigDataModel() override { return nullptr; }
    std::string hostItemId() override { return {}; }
    std::string contentId() override { return {}; }
    std::string fileName() override { return name_; }
    std::string extension() override { return {}; }
    std::string displaySize() override { return size_; }
    bool isLocalExist() override { return true; }
    bool isBigAttachment() override { return false; }
    bool isBigAttachmentCompleted() override { return false; }
    void restartBigAttachmentUpload() override {}
    void pauseBigAttachmentUpload() override {}
    void download(DownloadSuccess, DownloadFailure, const std::shared_ptr<zorvel_gen::ProgressCallback>&) override {}
    std::string name_, size_;
};

// Stands for the core's attachment list. Tests fill rows and inlineSources directly, then use ui
// to send the news the core would send. log is shared with Compose below, so the order of calls
// across both objects can be read from one list.
struct List final : zorvel_gen::AttachmentsUI {
    zorvel_gen::AttachmentViewModels rows;
    std::vector<std::vector<std::string>> inlineUpdates;
    std::vector<std::string> log;
    std::vector<zorvel_gen::InlineImageSource> inlineSources;
    std::shared_ptr<zorvel_gen::AttachmentsInterface> ui;
    size_t added = 0;
    void LoadAttachments(int64_t, int32_t, const std::string&, zorvel_gen::AttachmentType) override {}
    void AddAssetsAsAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) override {
        added += assets.size();
    }
    int64_t getAttachmentSize() override { return 0; }
    void AddAssetsAsBigAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>&) override {}
    void AddInlineAttachment(const std::shared_ptr<wan::Attachment>&, const std::string&) override {}
    void RemoveAttachments(const zorvel_gen::AttachmentViewModels& gone) override {
        // Rows are compared by pointer, so of two attachments with the same name only the one
        // handed in is removed.
        for (const auto& row : gone) std::erase(rows, row);
    }
    void UpdateInlineAttachments(const std::vector<std::string>& ids) override {
        inlineUpdates.push_back(ids);
        log.push_back("inline");
    }
    std::vector<std::shared_ptr<wan::Attachment>> GenerateDataModel() override { return {}; }
    std::vector<std::shared_ptr<wan::BigAttachment>> GenerateBigAttachmentDataModel() override { return {}; }
    void Discard() override {}
    // Keeps the controller's listener, which is how a test speaks to the controller as the core.
    void AddInterface(const std::shared_ptr<zorvel_gen::AttachmentsInterface>& screen) override { ui = screen; }
    bool hasChanged() override { return false; }
    int64_t totalByteSize() override { return 0; }
    std::vector<zorvel_gen::InlineImageSource> inlineResources() override { return inlineSources; }
    zorvel_gen::AttachmentViewModels inlineAttachments() override { return {}; }
    zorvel_gen::AttachmentViewModels attachments() override { return rows; }
    zorvel_gen::AttachmentViewModels bigAttachments() override { return {}; }
    zorvel_gen::AttachmentViewModels attachmentsIncludeBigAttachment() override { return rows; }
    void SetAsCalendarMode(bool) override {}
};

// Stands for the core's compose object. It answers requests before AjaxRequest returns, so
// whatever delay a test sees comes from the controller's side.
struct Compose final : zorvel_gen::WebCompose {
    std::shared_ptr<List> list = std::make_shared<List>();
    std::shared_ptr<zorvel_gen::WebComposeDelegate> delegate;
    std::map<std::string, std::string> profile;
    std::vector<std::string> requests;
    bool editing = false;
    void AddDelegate(const std::shared_ptr<zorvel_gen::WebComposeDelegate>& d) override { delegate = d; }
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentManager() override { return list; }
    std::shared_ptr<zorvel_gen::AttachmentsUI> signatureAttachmentManager() override { return nullptr; }
    bool isSignatureEditing() override { return editing; }
    void setSignatureEditing(bool value) override { editing = value; }
    std::map<std::string, std::string> GetUserProfile() override { return profile; }
    void AjaxRequest(const std::string& module, const std::string& method, const std::string&,
                     const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override {
        requests.push_back(module + "/" + method);
        list->log.push_back("request " + method);
        if (method == "saveMimeItem") {
            // Calls the delegate's beforeSend in the middle of a save and then fails the save with
            // code 400. composeDone is not called on this path, so a failed save must not close
            // the window.
            if (delegate) delegate->beforeSend();
            callback->call(R"({"code":400,"msg":"calendar not available"})");
        } else {
            callback->call("{}");
        }
    }
};

// Records what the controller asks of the window. The pickers answer at once: two paths for files,
// and nullopt for the image, as when the user picks none.
struct Surface final : compose::H5ComposeSurface {
    QStringList cids;
    QList<QVariantList> refreshed;
    QList<QList<zorvel::KVMInlineImageSource>> marked;
    QList<compose::H5ComposeAlert> alerts;
    int closes = 0;
    void pickFiles(std::function<void(const QStringList&)> done) override {
        done({QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")});
    }
    void pickImage(std::function<void(const std::optional<QString>&)> done) override { done(std::nullopt); }
    void insertImage(const std::shared_ptr<zorvel::WANAsset>&) override {}
    void refreshAttachments(const QVariantList& rows) override { refreshed.push_back(rows); }
    void markInlineAttachments(const QList<zorvel::KVMInlineImageSource>& sources) override {
        marked.push_back(sources);
    }
    void queryInlineImageCids(std::function<void(const QStringList&)> done) override { done(cids); }
    void showAlert(const compose::H5ComposeAlert& alert) override { alerts.push_back(alert); }
    void closeWindow() override { ++closes; }
};

class H5ComposeControllerTest : public ::testing::Test {
protected:
    // The controller's results are waited for with qWaitFor, which needs an application with an
    // event loop.
    void SetUp() override { quenrak::test::uiApp(); }
    std::shared_ptr<Compose> compose_ = std::make_shared<Compose>();
    // Tests create the controller as a local object, so it is gone before the surface it was
    // given.
    Surface surface_;
};

TEST_F(H5ComposeControllerTest, ThePageSeesTheProfileWithItsAliasesParsed) {
    // The aliases come as JSON text. An array becomes a list and a lone JSON string becomes a
    // string, while broken or empty text leaves the key out of the map altogether, so the page
    // does not see a null value.
    const struct {
        const char* aliases;
        QVariant expected;  // invalid: left out
    } cases[] = {
        {R"(["a@quenrak.test","b@quenrak.test"])",
         QVariantList{QStringLiteral("a@quenrak.test"), QStringLiteral("b@quenrak.test")}},
        {R"("one@quenrak.test")", QStringLiteral("one@quenrak.test")},
        {"[broken", QVariant()},
        {"", QVariant()},
    };
    for (const auto& c : cases) {
        const QVariantMap page = H5ComposeController::profileForPage(
            {{"email", "mia@quenrak.test"}, {"displayName", "Mia"}, {"aliases", c.aliases}});
        EXPECT_EQ(page.value(QStringLiteral("email")), QStringLiteral("mia@quenrak.test")) << c.aliases;
        EXPECT_EQ(page.value(QStringLiteral("displayName")), QStringLiteral("Mia")) << c.aliases;
        EXPECT_EQ(page.contains(QStringLiteral("aliases")), c.expected.isValid()) << c.aliases;
        // Checked only when a value is expected; for the other cases the line above has already
        // shown that the key is absent.
        if (c.expected.isValid()) EXPECT_EQ(page.value(QStringLiteral("aliases")), c.expected) << c.aliases;
    }
}

TEST_F(H5ComposeControllerTest, ARemovalNamesTheFirstAttachmentAfterItsPrefix) {
    H5ComposeController controller(WANWebCompose::fromCore(compose_), surface_);
    auto first = std::make_shared<Row>("plan.pdf");
    auto other = std::make_shared<Row>("notes.txt");
    auto second = std::make_shared<Row>("plan.pdf");
    // Two rows share the name "plan.pdf", with another one between them, so the result shows which
    // of the two was removed.
    compose_->list->rows = {first, other, second};
    // None of these may remove anything: a name without the prefix, the prefix without its
    // underscore and name, a name that is not in the list, and an empty id.
    for (const char* id : {"plan.pdf", "att", "att_missing.doc", ""}) {
        controller.removeAttachment(QString::fromUtf8(id));
        EXPECT_EQ(compose_->list->rows.size(), 3u) << id;
    }
    controller.removeAttachment(QStringLiteral("att_plan.pdf"));
    // The comparison is by pointer: first is gone, while second, with the same name, remains.
    EXPECT_EQ(compose_->list->rows, (zorvel_gen::AttachmentViewModels{other, second}));
}

TEST_F(H5ComposeControllerTest, TheSaveGoesOutOnceThePicturesAreUpToDateAndItsFailureReachesThePage) {
    H5ComposeController controller(WANWebCompose::fromCore(compose_), surface_);
    // The page answers with the pictures still in the text; these ids have to reach the list
    // before the save is sent.
    surface_.cids = {QStringLiteral("img1"), QStringLiteral("img2")};
    QStringList answers;
    controller.ajaxRequest(QStringLiteral("mms"), QStringLiteral("saveMimeItem"), QStringLiteral("{}"),
                           [&](const QString& text) { answers.push_back(text); });
    ASSERT_FALSE(compose_->list->log.empty());
    // Both fakes write to this log, so "inline" before "request saveMimeItem" proves the order. If
    // the request went first, the save could go out with pictures that are no longer in the text,
    // or without new ones.
    EXPECT_EQ(compose_->list->log.front(), "inline");
    EXPECT_EQ(compose_->list->log[1], "request saveMimeItem");
    EXPECT_EQ(compose_->list->inlineUpdates.front(), (std::vector<std::string>{"img1", "img2"}));
    // The answer may come through the event loop, so the test waits for it for up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 1; }, 2000));
    // The core's error text has to get through to the page, which is what tells the user why the
    // save failed.
    EXPECT_TRUE(answers.front().contains(QStringLiteral("calendar not available")));
    // No save ended: the window stays open with its content.
    EXPECT_EQ(surface_.closes, 0);
    EXPECT_FALSE(controller.isDone());

    // Other requests go straight to the core.
    controller.ajaxRequest(QStringLiteral("mms"), QStringLiteral("getUserInfo"), QStringLiteral("{}"), {});
    EXPECT_EQ(compose_->requests.back(), "mms/getUserInfo");
    // Both updates belong to the save: one before the request, and a second one after it had
    // started, where the fake calls beforeSend. getUserInfo adds none.
    EXPECT_EQ(compose_->list->inlineUpdates.size(), 2u);
}

TEST_F(H5ComposeControllerTest, TheListsNewsAndFailuresReachThePage) {
    H5ComposeController controller(WANWebCompose::fromCore(compose_), surface_);
    // The constructor alone has to register the listener; without it the calls below would go
    // through a null pointer.
    ASSERT_TRUE(compose_->list->ui);
    compose_->list->rows = {std::make_shared<Row>("a.txt", "2 KB")};
    compose_->list->inlineSources = {{"cid:x1", "file:///tmp/x1.png", true}};
    // The type decides the path: Normal sends the visible rows to the page again, and Inline
    // passes on the picture sources. The size checks below expect one call each, so neither type
    // may set off both.
    compose_->list->ui->OnAttachmentsUpdate(zorvel_gen::AttachmentType::Normal, "");
    compose_->list->ui->OnAttachmentsUpdate(zorvel_gen::AttachmentType::Inline, "");
    // Too big in all (52,428,800 bytes is the list's limit) and any other
    // failure.
    EXPECT_EQ(H5ComposeController::kAttachmentLimitBytes, wan::AttachmentsPresenter::kMaxAttachmentBytes);
    compose_->list->ui->OnUpdateAttachmentFailure(2, wan::AttachmentsPresenter::kSizeLimitMessage);
    compose_->list->ui->OnUpdateAttachmentFailure(300, "no file module");
    // Alerts may arrive later through the event loop, so the test waits for both before it reads
    // any of the surface's lists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface_.alerts.size() == 2; }, 2000));
    ASSERT_EQ(surface_.refreshed.size(), 1);
    // A row reaches the page as a map with just "name" and "size", the size already written as
    // display text.
    EXPECT_EQ(surface_.refreshed.front(),
              (QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("a.txt")},
                                        {QStringLiteral("size"), QStringLiteral("2 KB")}}}));
    ASSERT_EQ(surface_.marked.size(), 1);
    EXPECT_EQ(surface_.marked.front().front().cid, QStringLiteral("cid:x1"));
    EXPECT_EQ(surface_.alerts[0].message, QString::fromLatin1(wan::AttachmentsPresenter::kSizeLimitMessage));
    // Only the size limit comes with a suggestion for the user; the other failure shows its
    // message alone.
    EXPECT_FALSE(surface_.alerts[0].suggestion.isEmpty());
    EXPECT_TRUE(surface_.alerts[1].suggestion.isEmpty());
    // The rows already there stay.
    EXPECT_EQ(compose_->list->rows.size(), 1u);
}

TEST_F(H5ComposeControllerTest, PickedFilesAreAddedAndTheEndOfASaveClosesTheWindow) {
    H5ComposeController controller(WANWebCompose::fromCore(compose_), surface_);
    // Replaces the step that turns a path into a file, so /tmp/a and /tmp/b need not exist on the
    // machine.
    controller.fileAsset = [](const QString& path, bool) {
        return std::make_shared<zorvel::WANWebKitFile>(path, 1, path);
    };
    struct Core final : zorvel_gen::Asset {
        std::string localUrl() override { return {}; }
        std::string thumbnailPath() override { return {}; }
        std::string resourceName() override { return {}; }
        bool isEmbedded() override { return false; }
        int64_t byteSize() override { return 1; }
        float width() override { return 0; }
        float height() override { return 0; }
    };
    // Replaces the conversion to a core asset as well, so the test covers only the way from the
    // picker to the list.
    controller.coreAsset = [](const auto&) { return std::make_shared<Core>(); };
    controller.pickFilesForAttachments();
    // The surface picked two paths, and both have to arrive as assets.
    EXPECT_EQ(compose_->list->added, 2u);

    ASSERT_TRUE(compose_->delegate);
    // Plays the core reporting a finished save, which here, unlike a failed one, has to end in
    // closeWindow.
    compose_->delegate->composeDone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return surface_.closes == 1; }, 2000));
    EXPECT_TRUE(controller.isDone());
    // The fake changes its delegate only in AddDelegate, so the controller has taken itself off
    // once it was done and gets no further calls from this object.
    EXPECT_FALSE(compose_->delegate);
}

TEST_F(H5ComposeControllerTest, NothingReachesAControllerThatIsGone) {
    // Holds the listener beyond the controller's life, as a core that still has work running could
    // do.
    std::shared_ptr<zorvel_gen::AttachmentsInterface> screen;
    {
        // The inner block destroys the controller while screen, and the list's own pointer, keep
        // the listener alive.
        H5ComposeController controller(WANWebCompose::fromCore(compose_), surface_);
        screen = compose_->list->ui;
    }
    // The listener must notice that its controller is gone; following a stale pointer here would
    // touch freed memory.
    screen->OnUpdateAttachmentFailure(2, "late");
    // Gives a queued alert the time to be delivered; without the wait the check would pass even if
    // one were on its way.
    QTest::qWait(50);
    EXPECT_TRUE(surface_.alerts.isEmpty());
}

}  // namespace
