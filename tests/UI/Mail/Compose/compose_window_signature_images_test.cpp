// The compose window serves its signature's pictures to the editor: only
// the current signature's "cid:" addresses, a downloaded picture at once, an
// absent one after it was saved, a failed save with its code; the window
// joins the providers when it opens and leaves them when it closes.
#include <gtest/gtest.h>

#include "UI/Mail/Compose/compose_attachments.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"
#include "src/mail_common/zorvel_gen/signature.h"
#include "tests/UI/Mail/Compose/compose_window_fakes.h"

namespace compose::test {
namespace {

// A picture whose save ends only when the test says so. SaveAsFile() keeps the target and the end
// callback, and the test plays the outcome through `saveEnd`.
class FakeItem final : public zorvel_gen::AttachmentItem {
public:
    FakeItem(std::string cid, std::string path, int64_t status) : cid_(std::move(cid)), path_(std::move(path)), status_(status) {}
    int32_t index() override { return 0; }
    int64_t size() override { return 0; }
    std::string fileName() override { return {}; }
    std::string localPath() override { return path_; }
    std::string attachmentId() override { return {}; }
    std::string itemId() override { return {}; }
    std::string contentId() override { return cid_; }
    // Fixed for the item's life: a finished save does not change it. The tests use 2 for a picture
    // that is already there and 0 for one that must be saved first.
    int64_t downloadStatus() override { return status_; }
    bool previewable() override { return false; }
    std::string thumbnailUrl(float, float) override { return {}; }
    std::string downloadUrl() override { return {}; }
    std::shared_ptr<zorvel_gen::ICancel> GetPreviewURL(const std::shared_ptr<zorvel_gen::StringCallback>&,
                                                      const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        return nullptr;
    }
    void Delete() override {}
    std::shared_ptr<zorvel_gen::ICancel> SaveAsFile(const std::string& target, const std::shared_ptr<zorvel_gen::ProgressCallback>&,
                                                   const std::shared_ptr<zorvel_gen::BaseErrorCallback>& done) override {
        savedTo = target;
        // One slot, overwritten by each save, so a test has to finish a save before starting the
        // next on the same item if it wants both answers.
        saveEnd = done;
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> GetThumbnail(float, float, const std::shared_ptr<zorvel_gen::ProgressCallback>&,
                                                     const std::shared_ptr<zorvel_gen::DataCallback>&,
                                                     const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        return nullptr;
    }

    std::string savedTo;
    std::shared_ptr<zorvel_gen::BaseErrorCallback> saveEnd;

private:
    std::string cid_, path_;
    int64_t status_;
};

class FakeResources final : public zorvel_gen::Attachments {
public:
    // at() throws on a bad index. A negative one turns into a huge size_t and is caught the same
    // way.
    std::shared_ptr<zorvel_gen::AttachmentItem> item(int32_t i) override { return items.at(static_cast<size_t>(i)); }
    int32_t count() override { return static_cast<int32_t>(items.size()); }
    std::shared_ptr<zorvel_gen::AttachmentItem> lastItem() override { return items.empty() ? nullptr : items.back(); }
    int32_t AddFile(const std::string&, bool) override { return 0; }
    int32_t AddAsset(const std::shared_ptr<zorvel_gen::Asset>&) override { return 0; }
    void Remove(int32_t) override {}
    void Clear() override {}
    std::vector<std::shared_ptr<zorvel_gen::AttachmentItem>> items;
};

class FakeSignature final : public zorvel_gen::Signature {
public:
    std::string itemId() override { return {}; }
    std::string body() override { return {}; }
    void setBody(const std::string&) override {}
    bool isLocal() override { return false; }
    bool needSync() override { return false; }
    std::string signatureTitle() override { return {}; }
    void setSignatureTitle(const std::string&) override {}
    void setIsForNew(bool) override {}
    void setIsForResponse(bool) override {}
    bool isForNew() override { return false; }
    bool isForResponse() override { return false; }
    // Follows the list itself, so a fresh signature has no resources until a test adds items.
    bool hasResource() override { return resources_ && !resources_->items.empty(); }
    std::shared_ptr<zorvel_gen::Attachments> resources() override { return resources_; }
    void Save() override {}
    std::shared_ptr<FakeResources> resources_ = std::make_shared<FakeResources>();
};

TEST(ComposeSignatureImages, OnlyTheCurrentSignaturesPicturesAreServed) {
    auto current = std::make_shared<FakeSignature>();
    auto ready = std::make_shared<FakeItem>("logo", "/tmp/logo.png", 2);
    auto absent = std::make_shared<FakeItem>("photo", "/tmp/photo.png", 0);
    current->resources_->items = {ready, absent};
    std::shared_ptr<zorvel_gen::Signature> shown;
    // The provider gets a function, not a signature, and `shown` is captured by reference.
    // Assigning `shown` below therefore changes the answers of the same provider. The second
    // function runs posted work at once, so answers can be checked right after each call.
    SignatureImageProvider provider([&] { return shown; }, [](std::function<void()> work) { work(); });

    EXPECT_FALSE(provider.canProvide(QStringLiteral("cid:logo")));  // no signature
    shown = std::make_shared<FakeSignature>();
    EXPECT_FALSE(provider.canProvide(QStringLiteral("cid:logo")));  // one without pictures
    shown = current;
    EXPECT_TRUE(provider.canProvide(QStringLiteral("cid:logo")));
    // The id is right but the "cid:" prefix is absent, so the address is not the provider's to
    // serve.
    EXPECT_FALSE(provider.canProvide(QStringLiteral("logo")));
    EXPECT_FALSE(provider.canProvide(QStringLiteral("cid:other")));

    QStringList answers;
    auto ok = [&](const QString& path) { answers.push_back(QStringLiteral("ok ") + path); };
    auto fail = [&](qint64 code, const QString&) { answers.push_back(QStringLiteral("fail %1").arg(code)); };
    // Status 2: the answer is the local path, given within the call and without a save.
    provider.doDownload(QStringLiteral("cid:logo"), ok, fail);
    EXPECT_EQ(answers, QStringList{"ok /tmp/logo.png"});
    provider.doDownload(QStringLiteral("cid:photo"), ok, fail);
    EXPECT_EQ(answers.size(), 1);  // after the save
    // The picture is saved to the item's own local path, which is also the path answered
    // afterwards.
    EXPECT_EQ(absent->savedTo, "/tmp/photo.png");
    // Code 0 ends the save as a success; the call with 13 further down is a failure, and that code
    // reaches the caller.
    absent->saveEnd->call(0, "", "");
    EXPECT_EQ(answers.last(), QStringLiteral("ok /tmp/photo.png"));
    // The item still reports status 0, so the same address goes through a second save and sets a
    // new `saveEnd`.
    provider.doDownload(QStringLiteral("cid:photo"), ok, fail);
    absent->saveEnd->call(13, "gone", "File");
    EXPECT_EQ(answers.last(), QStringLiteral("fail 13"));
    // An address without a picture fails at once with code 0. Here 0 arrives through the failure
    // callback, so it does not mean success as it does at the end of a save.
    provider.doDownload(QStringLiteral("cid:other"), ok, fail);
    EXPECT_EQ(answers.last(), QStringLiteral("fail 0"));

    // A save that ends after the provider is gone answers nothing.
    auto late = std::make_unique<SignatureImageProvider>([&] { return shown; }, [](std::function<void()> work) { work(); });
    // The item now holds the callback of this second provider and outlives it, which is what lets
    // the save end too late.
    late->doDownload(QStringLiteral("cid:photo"), ok, fail);
    late.reset();
    const auto before = answers.size();
    absent->saveEnd->call(0, "", "");
    // The count is compared because a stray answer of either kind would add an entry.
    EXPECT_EQ(answers.size(), before);
}

TEST(ComposeSignatureImages, TheWindowProvidesWhileItIsOpen) {
    ComposeRig rig;
    std::vector<zorvel::KVMInlineImageProvider*> registry;
    // Built by hand instead of through rig.open(), which would make its own environment without
    // the two registry hooks.
    ComposeEnvironment env = rig.environment();
    env.addImageProvider = [&](zorvel::KVMInlineImageProvider* p) { registry.push_back(p); };
    env.removeImageProvider = [&](zorvel::KVMInlineImageProvider* p) { std::erase(registry, p); };
    rig.controller = std::make_unique<ComposeWindowController>(
        ComposeSource::defaultSource(),
        ComposeWindowController::Views{rig.window, rig.header, rig.editor, rig.toolbar, rig.prompts}, env);
    rig.controller->windowDidLoad();
    // An ASSERT, because the next line reads the first element and must not run on an empty list.
    ASSERT_EQ(registry.size(), 1u);
    EXPECT_EQ(registry[0], rig.controller->imageProvider());
    // No prompt is answered and the clock is not moved, so the close has to get as far as leaving
    // the registry within this call.
    rig.controller->requestClose();
    EXPECT_TRUE(registry.empty());
    // Destroys the controller while `registry` still exists. It is declared after the rig and so
    // would be gone before the rig's own destructor ran. The hook tolerates a second removal, as
    // erasing an absent pointer does nothing.
    rig.controller.reset();
    EXPECT_TRUE(registry.empty());
}

}  // namespace
}  // namespace compose::test
