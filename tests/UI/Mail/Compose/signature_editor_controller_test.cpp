// The signature editor's decisions over a stand-in collection, page and
// pane: the limit of ten, the marks that only one signature carries, what a
// save keeps of the page and which pictures the editor serves.
#include <gtest/gtest.h>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Mail/Compose/signature_editor_controller.h"

namespace {

using compose::SignatureEditorController;
using compose::SignaturePtr;
using compose::SignatureResource;

// A signature held in plain fields that the tests set and read directly. It counts its saves and
// keeps picture requests open until a test answers them.
struct FakeSignature final : compose::SignatureItem {
    QString titleText, bodyText;
    bool forNew = false, forResponse = false;
    std::vector<SignatureResource> pictures;
    QStringList addedCids;
    int saves = 0;
    // Picture requests in the order they came, each with its index and callback. A test answers
    // one by calling second with a code and a text: 0 means stored, anything else is passed on as
    // a failure.
    std::vector<std::pair<int, std::function<void(qint64, const QString&)>>> storing;

    QString title() const override { return titleText; }
    QString body() const override { return bodyText; }
    void setBody(const QString& body) override { bodyText = body; }
    bool isForNew() const override { return forNew; }
    void setIsForNew(bool value) override { forNew = value; }
    bool isForResponse() const override { return forResponse; }
    void setIsForResponse(bool value) override { forResponse = value; }
    std::vector<SignatureResource> resources() const override { return pictures; }
    // The index must be valid. Erasing moves the later pictures down by one, so a caller that
    // removes several has to allow for the shift.
    void removeResource(int index) override { pictures.erase(pictures.begin() + index); }
    // Notes the file name only, which is also the content id in these tests, because the fixture
    // sets assetCid to return it.
    void addAsset(const std::shared_ptr<zorvel::WANAsset>& asset) override { addedCids.push_back(asset->fileName()); }
    // Does not answer and does not mark the picture as stored, so asking again for the same
    // picture opens a second request.
    void saveResource(int index, std::function<void(qint64, const QString&)> done) override {
        storing.push_back({index, std::move(done)});
    }
    void save() override { ++saves; }
    // Identity, not content: two signatures with equal fields are still different ones.
    bool sameAs(const compose::SignatureItem& other) const override { return this == &other; }
};

// The collection as a vector, where the position is the row number. Every callback runs inside the
// call, so the tests need no event loop.
struct FakeCollection final : compose::SignatureCollection {
    std::vector<std::shared_ptr<FakeSignature>> list;
    int syncs = 0;
    int count() override { return static_cast<int>(list.size()); }
    SignaturePtr item(int index) override { return list.at(static_cast<size_t>(index)); }
    // Returns the first signature with the mark, or null. Nothing here keeps the mark unique;
    // clearing it on the others is left to the controller.
    SignaturePtr signatureForNew() override {
        for (const auto& s : list) {
            if (s->forNew) return s;
        }
        return nullptr;
    }
    SignaturePtr signatureForReply() override {
        for (const auto& s : list) {
            if (s->forResponse) return s;
        }
        return nullptr;
    }
    // Appends, so the new signature's row is the old count: the tenth one gets row 9.
    SignaturePtr create(const QString& title) override {
        auto made = std::make_shared<FakeSignature>();
        made->titleText = title;
        list.push_back(made);
        return made;
    }
    void remove(const SignaturePtr& signature, std::function<void()> done) override {
        std::erase_if(list, [&](const auto& s) { return s == signature; });
        done();
    }
    void ready(std::function<void()> done) override { done(); }
    void sync(std::function<void()> done) override {
        ++syncs;
        done();
    }
    // Like item(), but with the concrete type, so that tests can reach the fields. An index out of
    // range throws.
    std::shared_ptr<FakeSignature> at(int index) { return list.at(static_cast<size_t>(index)); }
};

// The editor page reduced to a body text and an edited flag. A test plays the user by setting
// shown and edited after a load.
struct FakePage final : compose::SignatureEditorPage {
    QString shown;
    bool edited = false;
    QStringList cids;
    int loads = 0;
    // The answer held back by message() while holdMessage is set. There is room for one; a second
    // held call would replace the first.
    std::function<void(const std::optional<zorvel::KVMComposeBodyResult>&)> heldMessage;
    bool holdMessage = false;
    void prepareForReuse() override {}
    // Loading resets the edited flag and replaces the text, so a test has to make its edits after
    // selecting a row, not before.
    void loadBody(const QString& body) override {
        shown = body;
        edited = false;
        ++loads;
    }
    // The body is read at the time of the call, and a held answer carries that copy. Changing
    // shown afterwards does not alter what the save receives.
    void message(std::function<void(const std::optional<zorvel::KVMComposeBodyResult>&)> done) override {
        zorvel::KVMComposeBodyResult result;
        result.body = shown;
        result.isChanged = edited;
        if (holdMessage) {
            // The argument of the held function is ignored; whoever calls it merely releases the
            // stored result.
            heldMessage = [done = std::move(done), result](const auto&) { done(result); };
            return;
        }
        done(result);
    }
    void signatureCids(std::function<void(const QStringList&)> done) override { done(cids); }
    void insertImage(const std::shared_ptr<zorvel::WANAsset>&) override { ++inserted; }
    int inserted = 0;
};

// The pane's side of the editor: it notes tips, titles and the selected row, and answers the
// dialogs at once from fields set beforehand.
struct FakeSurface final : compose::SignatureEditorSurface {
    QString createTitle;
    QStringList tips;
    // The title the user types; left empty, it stands for a cancelled dialog.
    std::optional<QString> answer;
    int asked = 0;
    int selected = -1;
    std::function<void(int)> onSelect;
    void reloadList() override {}
    void setCreateTitle(const QString& title) override { createTitle = title; }
    // Reports the selection back from inside the call, so the controller is entered again while it
    // is still in its own selectRow call.
    void selectRow(int row) override {
        selected = row;
        if (onSelect) onSelect(row);
    }
    void setMarks(bool, bool) override {}
    void showTip(const QString& text) override { tips.push_back(text); }
    void askTitle(std::function<void(const std::optional<QString>&)> done) override {
        ++asked;
        done(answer);
    }
    void setBusy(bool) override {}
    std::optional<QString> picked;
    void pickImage(std::function<void(const std::optional<QString>&)> done) override { done(picked); }
};

class SignatureEditorControllerTest : public ::testing::Test {
protected:
    FakeCollection signatures_;
    FakePage page_;
    FakeSurface surface_;
    SignatureEditorController controller_{signatures_, page_, surface_};

    // Connects the pane's selection to the controller, so that selectRow() also changes the
    // current signature.
    void SetUp() override {
        surface_.onSelect = [this](int row) { controller_.selectionChanged(row); };
        controller_.assetCid = [](const zorvel::WANAsset& asset) { return asset.fileName(); };
    }
    void add(int count) {
        for (int i = 0; i < count; ++i) signatures_.create(QStringLiteral("s%1").arg(i));
    }
    // Selects a row and lets its page finish loading.
    void show(int row) {
        controller_.selectionChanged(row);
        // Until this call the row counts as still loading, and leaving it would not save it.
        controller_.contentDidLoaded();
    }
};

TEST_F(SignatureEditorControllerTest, ATenthSignatureCanBeMadeAndAnEleventhCannot) {
    add(9);
    // Needed before the first check: the create title with its count is set on start, here for
    // nine signatures.
    controller_.start();
    EXPECT_TRUE(surface_.createTitle.endsWith(QStringLiteral(" (9/10)")));
    surface_.answer = QStringLiteral("tenth");
    controller_.createSignature();
    ASSERT_EQ(signatures_.count(), 10);
    EXPECT_EQ(signatures_.at(9)->titleText, QStringLiteral("tenth"));
    EXPECT_TRUE(surface_.createTitle.endsWith(QStringLiteral(" (10/10)")));
    EXPECT_EQ(surface_.selected, 9);
    // Holds because creating selects the new row, and the pane's onSelect passes that on to
    // selectionChanged().
    EXPECT_EQ(controller_.current(), signatures_.item(9));

    controller_.createSignature();
    EXPECT_EQ(signatures_.count(), 10);
    // Still one question after two attempts: the limit is checked before the dialog opens, and a
    // tip is shown instead.
    EXPECT_EQ(surface_.asked, 1);
    EXPECT_EQ(surface_.tips.size(), 1);
}

TEST_F(SignatureEditorControllerTest, APickedPictureTheEditorRefusesIsNotInsertedAndTheTipSaysWhy) {
    add(1);
    show(0);
    surface_.picked = QStringLiteral("/pictures/huge.png");
    // A null asset is how the maker says that the picture is refused.
    controller_.imageAssetMaker = [](const QString&) { return std::shared_ptr<zorvel::WANAsset>(); };
    controller_.willPickImage();
    EXPECT_EQ(page_.inserted, 0);
    EXPECT_EQ(surface_.tips, QStringList{kvm::localized(QStringLiteral("signature.image.too_large"))});
}

TEST_F(SignatureEditorControllerTest, CancellingTheDialogMakesNothing) {
    add(2);
    surface_.answer.reset();
    controller_.createSignature();
    EXPECT_EQ(signatures_.count(), 2);
    // Still the starting value, so no row was selected at all.
    EXPECT_EQ(surface_.selected, -1);
}

TEST_F(SignatureEditorControllerTest, OneSignatureCarriesEachMarkAfterASave) {
    // The marks start on two others, the first for new mail and the third for replies. The second
    // then claims both.
    add(3);
    signatures_.at(0)->forNew = true;
    signatures_.at(2)->forResponse = true;
    show(1);
    controller_.setUseForNewMail(true);
    controller_.setUseForReply(true);
    show(0);  // saves the second one
    EXPECT_FALSE(signatures_.at(0)->forNew);
    EXPECT_TRUE(signatures_.at(1)->forNew);
    EXPECT_TRUE(signatures_.at(1)->forResponse);
    EXPECT_FALSE(signatures_.at(2)->forResponse);
    // The first and third are saved once each because they lost a mark; otherwise the change would
    // stay in memory only.
    EXPECT_EQ(signatures_.at(0)->saves, 1);
    EXPECT_EQ(signatures_.at(2)->saves, 1);

    // Unmarking leaves the others as they are.
    controller_.setUseForNewMail(false);
    // Leaving the first signature saves it without the mark. Only setting a mark takes it from the
    // others, so the second keeps its own.
    show(2);
    EXPECT_FALSE(signatures_.at(0)->forNew);
    EXPECT_TRUE(signatures_.at(1)->forNew);
}

TEST_F(SignatureEditorControllerTest, ASignatureIsKnownByItselfAndNotByItsId) {
    // Two new signatures carry the same item id until they are synchronised;
    // choosing the other one still loads it.
    add(2);
    signatures_.at(0)->bodyText = QStringLiteral("<p>first</p>");
    signatures_.at(1)->bodyText = QStringLiteral("<p>second</p>");
    show(0);
    // The first signature is saved here before the second is loaded; its text must not stay on the
    // page.
    show(1);
    EXPECT_EQ(page_.shown, QStringLiteral("<p>second</p>"));
    // Choosing the shown one again does not load it again.
    const int loads = page_.loads;
    controller_.selectionChanged(1);
    EXPECT_EQ(page_.loads, loads);
}

TEST_F(SignatureEditorControllerTest, ASaveKeepsTheEditedBodyAndOnlyThePicturesStillInIt) {
    add(2);
    auto first = signatures_.at(0);
    // The picture to be dropped sits between two that stay. Removing index 1 moves kept2 from 2 to
    // 1, so a wrong index after the removal would show here.
    first->pictures = {{QStringLiteral("kept"), {}, true}, {QStringLiteral("gone"), {}, true},
                       {QStringLiteral("kept2"), {}, true}};
    show(0);
    // Files reported while the signature is shown are only candidates. At the save, new1 is among
    // the page's ids and is added; deleted is not and is left out.
    controller_.didAddFile(std::make_shared<zorvel::WANWebKitFile>(QStringLiteral("new1"), 1, QString()));
    controller_.didAddFile(std::make_shared<zorvel::WANWebKitFile>(QStringLiteral("deleted"), 1, QString()));
    page_.cids = {QStringLiteral("kept"), QStringLiteral("kept2"), QStringLiteral("new1")};
    // Set after show(0), as loading the row would overwrite both the text and the flag.
    page_.shown = QStringLiteral("<p>edited</p>");
    page_.edited = true;
    show(1);
    ASSERT_EQ(first->pictures.size(), 2u);
    EXPECT_EQ(first->pictures[0].contentId, QStringLiteral("kept"));
    EXPECT_EQ(first->pictures[1].contentId, QStringLiteral("kept2"));
    EXPECT_EQ(first->addedCids, QStringList{QStringLiteral("new1")});
    EXPECT_EQ(first->bodyText, QStringLiteral("<p>edited</p>"));

    // An unchanged page leaves the body as it was stored.
    auto second = signatures_.at(1);
    // The second signature is the one shown now. Its stored text and the page's text are made to
    // differ, so the check below can tell which of them was kept.
    second->bodyText = QStringLiteral("<p>stored</p>");
    page_.shown = QStringLiteral("<p>read back</p>");
    page_.edited = false;
    show(0);
    EXPECT_EQ(second->bodyText, QStringLiteral("<p>stored</p>"));
    // The save itself still takes place; only the body is left alone.
    EXPECT_EQ(second->saves, 1);
}

TEST_F(SignatureEditorControllerTest, ASignatureWhosePageHasNotLoadedIsNotOverwritten) {
    add(3);
    signatures_.at(0)->bodyText = QStringLiteral("<p>zero</p>");
    // contentDidLoaded() is not called here, so what the page holds does not yet belong to this
    // signature.
    controller_.selectionChanged(0);  // still loading
    page_.shown = QStringLiteral("<p>half-loaded</p>");
    page_.edited = true;
    show(1);
    EXPECT_EQ(signatures_.at(0)->bodyText, QStringLiteral("<p>zero</p>"));
    EXPECT_EQ(signatures_.at(0)->saves, 0);

    // A choice made while a save is under way loads once it is done, and the
    // save reads the page of the signature it saves.
    page_.holdMessage = true;
    // The second signature is shown and loaded at this point, so this text is its edit.
    page_.shown = QStringLiteral("<p>one edited</p>");
    page_.edited = true;
    // Starts saving the second signature, which now waits for the held answer from the page.
    controller_.selectionChanged(2);
    // A later choice replaces the waiting one: the first signature is loaded in the end, not the
    // third.
    controller_.selectionChanged(0);
    EXPECT_TRUE(controller_.isSaving());
    // The next body must not be loaded yet, or the page would lose the text being saved.
    EXPECT_EQ(page_.shown, QStringLiteral("<p>one edited</p>"));
    // Releases the answer. The save finishes and the waiting choice is loaded, all within this
    // call.
    page_.heldMessage({});
    EXPECT_EQ(signatures_.at(1)->bodyText, QStringLiteral("<p>one edited</p>"));
    EXPECT_EQ(controller_.current(), signatures_.item(0));
}

TEST_F(SignatureEditorControllerTest, PicturesAreServedFromTheShownSignature) {
    add(1);
    // The last value says whether the picture is already on disk: "here" can be served at once,
    // "later" has to be stored first.
    signatures_.at(0)->pictures = {{QStringLiteral("here"), QStringLiteral("/tmp/here.png"), true},
                                   {QStringLiteral("later"), QStringLiteral("/tmp/later.png"), false}};
    show(0);
    EXPECT_TRUE(controller_.canProvide(QStringLiteral("cid:here")));
    // The cid: prefix is required; the bare id is not accepted, although it is the form in which
    // the signature stores it.
    EXPECT_FALSE(controller_.canProvide(QStringLiteral("here")));
    EXPECT_FALSE(controller_.canProvide(QStringLiteral("cid:elsewhere")));

    QStringList served;
    QList<qint64> failed;
    auto success = [&](const QString& path) { served.push_back(path); };
    auto failure = [&](qint64 code, const QString&) { failed.push_back(code); };
    controller_.doDownload(QStringLiteral("cid:here"), success, failure);
    EXPECT_EQ(served, QStringList{QStringLiteral("/tmp/here.png")});
    EXPECT_TRUE(signatures_.at(0)->storing.empty());

    // Nothing is served yet. The path is known beforehand, but it is given out only once the store
    // has reported success.
    controller_.doDownload(QStringLiteral("cid:later"), success, failure);
    ASSERT_EQ(signatures_.at(0)->storing.size(), 1u);
    EXPECT_EQ(served.size(), 1);
    signatures_.at(0)->storing[0].second(0, QString());
    EXPECT_EQ(served.last(), QStringLiteral("/tmp/later.png"));

    controller_.doDownload(QStringLiteral("cid:later"), success, failure);
    signatures_.at(0)->storing[1].second(13, QStringLiteral("down"));
    controller_.doDownload(QStringLiteral("cid:elsewhere"), success, failure);
    // 13 is the store's own code passed through; 0 comes from the picture that the signature does
    // not have.
    EXPECT_EQ(failed, (QList<qint64>{13, 0}));
}

TEST_F(SignatureEditorControllerTest, ClosingSavesTheShownSignatureThenSynchronises) {
    add(1);
    show(0);
    page_.shown = QStringLiteral("<p>last words</p>");
    page_.edited = true;
    // The page and the collection both answer inside this call, so the saved body and the one sync
    // can be checked right away.
    controller_.syncChanges();
    EXPECT_EQ(signatures_.at(0)->bodyText, QStringLiteral("<p>last words</p>"));
    EXPECT_EQ(signatures_.syncs, 1);
}

}  // namespace
