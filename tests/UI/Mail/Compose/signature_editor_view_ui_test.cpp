// The signature pane with its real editor page over a stand-in collection:
// the list and its create button, a signature's body edited in the page
// and saved when another is chosen, the marks, and the tip at ten.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Zorvel/H5/wan_inline_image.h"
#include "UI/Mail/Compose/signature_editor_view.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/support/temp_dir.h"

namespace {

using quenrak::test::evaluate;
using quenrak::test::waitForScript;

// An in-memory signature that keeps whatever the pane writes to it. `saves` counts the calls to
// `save`, so a test can tell a stored edit from a body that was merely set. It has no resources,
// and the calls that would change them do nothing.
struct PaneSignature final : compose::SignatureItem {
    QString titleText, bodyText;
    bool forNew = false, forResponse = false;
    int saves = 0;
    QString title() const override { return titleText; }
    QString body() const override { return bodyText; }
    void setBody(const QString& body) override { bodyText = body; }
    bool isForNew() const override { return forNew; }
    void setIsForNew(bool value) override { forNew = value; }
    bool isForResponse() const override { return forResponse; }
    void setIsForResponse(bool value) override { forResponse = value; }
    std::vector<compose::SignatureResource> resources() const override { return {}; }
    void removeResource(int) override {}
    void addAsset(const std::shared_ptr<zorvel::WANAsset>&) override {}
    // Answers at once with id 0 and an empty string, so code waiting for the callback goes on
    // before this call returns.
    void saveResource(int, std::function<void(qint64, const QString&)> done) override { done(0, {}); }
    void save() override { ++saves; }
    // Identity is the object's address: two signatures with equal title and body still count as
    // different.
    bool sameAs(const compose::SignatureItem& other) const override { return this == &other; }
};

// The collection shares its signatures with the pane through shared pointers, so the test can look
// into `list` while the pane works on the same objects. Every callback runs before the call that
// took it returns, which leaves the editor page as the slow part of these tests.
struct PaneCollection final : compose::SignatureCollection {
    std::vector<std::shared_ptr<PaneSignature>> list;
    int count() override { return static_cast<int>(list.size()); }
    // `at` throws for an index out of range, so a wrong row ends the test with an error instead of
    // reading stray memory.
    compose::SignaturePtr item(int index) override { return list.at(static_cast<size_t>(index)); }
    // The first marked signature in list order wins; with none marked the result is null.
    compose::SignaturePtr signatureForNew() override {
        for (const auto& s : list) {
            if (s->forNew) return s;
        }
        return nullptr;
    }
    compose::SignaturePtr signatureForReply() override { return nullptr; }
    // New signatures go to the end, so the row of a fresh one is the old count: with nine present
    // it is row 9.
    compose::SignaturePtr create(const QString& title) override {
        auto made = std::make_shared<PaneSignature>();
        made->titleText = title;
        list.push_back(made);
        return made;
    }
    void remove(const compose::SignaturePtr& signature, std::function<void()> done) override {
        // Compares pointers, so a signature that is not in the list removes nothing, and `done`
        // runs all the same.
        std::erase_if(list, [&](const auto& s) { return s == signature; });
        done();
    }
    void ready(std::function<void()> done) override { done(); }
    void sync(std::function<void()> done) override { done(); }
};

class SignatureEditorViewUiTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    // Declared before `view_`, because members are destroyed in reverse order: the view refers to
    // this collection and has to go first.
    PaneCollection signatures_;
    std::unique_ptr<compose::SignatureEditorView> view_;

    // `count` signatures, the one at `forNewRow` marked for new mails.
    void make(int count, int forNewRow = -1) {
        // Signature 0 gets an empty title, so each test also covers an untitled row. The default
        // `forNewRow` of -1 equals no index and leaves all of them unmarked.
        for (int i = 0; i < count; ++i) {
            auto s = signatures_.create(i == 0 ? QString() : QStringLiteral("Sig %1").arg(i));
            std::static_pointer_cast<PaneSignature>(s)->bodyText = QStringLiteral("<p>body %1</p>").arg(i);
            std::static_pointer_cast<PaneSignature>(s)->forNew = i == forNewRow;
        }
        // The collection is filled before the view is built and started, so the pane opens with
        // its signatures already there.
        view_ = std::make_unique<compose::SignatureEditorView>(signatures_, QStringList{QStringLiteral("mia@quenrak.test")});
        view_->resize(900, 500);
        view_->start();
    }
    // Waits in three steps, each tried only if the one before succeeded: the editor has loaded (up
    // to 20 seconds), its HTML contains `text`, and the controller reports the content as loaded
    // (up to 5 seconds). `text` is placed inside a single-quoted script string, so it must hold no
    // quote or backslash.
    bool shows(const QString& text) {
        return QTest::qWaitFor([&] { return view_->editor().jsEditor().isEditorLoaded(); }, 20000) &&
               waitForScript(*view_->editor().page(),
                             QStringLiteral("document.getElementById('editor').innerHTML.includes('%1')").arg(text)) &&
               QTest::qWaitFor([&] { return view_->controller().isContentLoaded(); }, 5000);
    }
};

// Row 1 starts with the mark for new mails and row 0 without it. The test edits and marks row 0,
// then chooses row 1: that change of row has to store the edit, and the mark must have moved.
TEST_F(SignatureEditorViewUiTest, AnEditedSignatureIsSavedWhenAnotherIsChosenWithOneMarkForNewMails) {
    make(2, 1);
    ASSERT_EQ(view_->list()->count(), 2);
    // Each row reads as its cell shows it, the untitled one too.
    for (int row = 0; row < 2; ++row) {
        const QString read = view_->list()->item(row)->data(Qt::AccessibleTextRole).toString();
        EXPECT_FALSE(read.isEmpty()) << row;
        EXPECT_EQ(read, compose::SignatureEditorController::rowTitle(signatures_.list[row]->title()));
    }
    EXPECT_TRUE(view_->createButton()->text().endsWith(QStringLiteral(" (2/10)")));
    // The two marks read as the standard buttons of style 1: 12 px, #444444.
    for (QCheckBox* box : {view_->forNewBox(), view_->forReplyBox()}) {
        EXPECT_EQ(box->font().pixelSize(), 12);
        EXPECT_EQ(box->palette().color(QPalette::ButtonText), QColor(68, 68, 68));
        EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(68, 68, 68));
    }
    // The first signature is chosen and shown as the pane opens.
    EXPECT_EQ(view_->list()->currentRow(), 0);
    ASSERT_TRUE(shows(QStringLiteral("body 0")));
    // The signature page shows its own toolbar.
    EXPECT_GT(evaluate(*view_->editor().page(), QStringLiteral("document.querySelectorAll('#pageToolbar button')"
                                                                ".length"))
                  .toInt(),
              0);
    // Replaces the body through the page itself, so the new text can reach the signature only by
    // being read back from there. The closing `true` makes the script's result a plain value.
    evaluate(*view_->editor().page(), QStringLiteral("document.getElementById('editor').innerHTML = "
                                                      "'<p>kind regards</p>'; true"));
    // Clicked while row 0 is still chosen, so the mark goes to that signature; after the row
    // change it would go to the other one.
    view_->forNewBox()->click();
    view_->list()->setCurrentRow(1);
    // The body has to come back from the page first, so the save is awaited instead of being
    // expected right after the row change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return signatures_.list[0]->saves == 1; }, 10000));
    EXPECT_EQ(signatures_.list[0]->bodyText, QStringLiteral("<p>kind regards</p>"));
    EXPECT_TRUE(signatures_.list[0]->forNew);
    // Nobody cleared this mark directly: marking signature 0 took it away from signature 1.
    EXPECT_FALSE(signatures_.list[1]->forNew);
    ASSERT_TRUE(shows(QStringLiteral("body 1")));
    // The box follows the chosen signature, and row 1 has just lost its mark.
    EXPECT_FALSE(view_->forNewBox()->isChecked());

    // The chosen row is light grey, and the list sits in a grey-lined white
    // frame.
    view_->show();
    const QImage rows = view_->list()->viewport()->grab().toImage();
    const QRect chosen = view_->list()->visualItemRect(view_->list()->item(1));
    // Sampled two pixels in from the right edge at mid height, to hit the row's background and not
    // its title.
    EXPECT_EQ(QColor(rows.pixel(chosen.right() - 2, chosen.center().y())), QColor(238, 238, 238));
    QWidget* frame = view_->findChild<QWidget*>(QStringLiteral("signatureListFrame"));
    ASSERT_TRUE(frame);
    const QImage framed = frame->grab().toImage();
    // The middle of the top pixel row lies on the border line, away from the corners.
    EXPECT_EQ(QColor(framed.pixel(framed.width() / 2, 0)), QColor(204, 204, 204));
    quenrak::test::saveScreenshot(view_->grab().toImage(), QStringLiteral("signature-editor.png"));
}

// Starts with nine so that the tenth is made through the button itself; the next click then meets
// the full list.
TEST_F(SignatureEditorViewUiTest, WithTenSignaturesTheCreateButtonOnlyShowsTheTip) {
    make(9);
    // Answers the question for a title at once, so the signature exists as soon as `click`
    // returns.
    view_->askTitleHook = [](auto done) { done(QStringLiteral("tenth")); };
    view_->createButton()->click();
    ASSERT_EQ(signatures_.count(), 10);
    EXPECT_TRUE(view_->createButton()->text().endsWith(QStringLiteral(" (10/10)")));
    EXPECT_EQ(view_->list()->currentRow(), 9);
    view_->show();
    view_->createButton()->click();
    // The hook is still set and would answer again, so a click that did create something would
    // show here as 11.
    EXPECT_EQ(signatures_.count(), 10);
    EXPECT_FALSE(view_->tipText().isEmpty());
}

TEST_F(SignatureEditorViewUiTest, APictureTooLargeToKeepIsRefusedWithATipWhetherDroppedOrPasted) {
    make(1);
    view_->list()->setCurrentRow(0);
    ASSERT_TRUE(shows(QStringLiteral("body 0")));
    view_->show();
    quenrak::test::TempDir temp;
    const QString path = QString::fromStdString(temp.file("huge.png"));
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // `resize` sets the length without any data being written; one byte over the limit is the
    // smallest size that must be refused.
    ASSERT_TRUE(huge.resize(zorvel::WANInlineImage::kMaxKeptBytes + 1));
    huge.close();
    // Looked up by key, so the comparison holds in whatever language the test runs.
    const QString refused = kvm::localized(QStringLiteral("signature.image.too_large"));

    zorvel::KVBaseJSEditor& editor = view_->editor().jsEditor();
    editor.didDropFile(path, false);
    EXPECT_EQ(view_->tipText(), refused);

    // A picture copied from another mail whose file is that one.
    for (auto* tip : view_->findChildren<KVMProgressOverlay*>()) tip->hide();
    // Without this check, the tip left from the drop could make the paste pass by itself.
    ASSERT_TRUE(view_->tipText().isEmpty());
    // The pasted attachment names just a cid, so the file behind it, and with it the size, has to
    // be found through this source set.
    editor.cidSourceSet()->addSource(QStringLiteral("cid:huge"), QUrl::fromLocalFile(path));
    editor.onPasteInlineAttachment({QVariantMap{{QStringLiteral("cid"), QStringLiteral("cid:huge")}}});
    EXPECT_EQ(view_->tipText(), refused);
    // Gives queued work a turn before the pictures in the page are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(evaluate(*view_->editor().page(), QStringLiteral("document.querySelectorAll('#editor img').length"))
                  .toInt(),
              0);
}

}  // namespace
