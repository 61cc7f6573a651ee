// The calendar compose page in its web view with a stand-in web-compose
// object: what the page shows of the profile, the save request and its
// failure, the attachment list and its removals, all through the page's
// own objects.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWebEngineView>

#include "UI/Mail/Compose/h5_compose_page.h"
#include "UI/Mail/Compose/paste_handler.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "web_container/zorvel_gen/web_compose.h"

namespace {

using quenrak::test::evaluate;
using quenrak::test::waitForScript;

// A list row cut down to a file name and a fixed size text. Both data models are null and all ids
// are zero or empty, so two rows differ only by their name and by which object they are.
struct H5Row final : zorvel_gen::AttachmentViewModel {
    explicit H5Row(std::string name) : name_(std::move(name)) {}
    int32_t modelId() override { return 0; }
    std::string localUrl() override { return {}; }
    std::string thumbnailUrl() override { return {}; }
    std::shared_ptr<wan::Attachment> dataModel() override { return nullptr; }
    std::shared_ptr<wan::BigAttachment> bigDataModel() override { return nullptr; }
    std::string hostItemId() override { return {}; }
    std::string contentId() override { return {}; }
    std::string fileName() override { return name_; }
    std::string extension() override { return {}; }
    // The page puts this text after the name, so a row named plan.pdf reads "plan.pdf (3 KB)" in
    // the list test.
    std::string displaySize() override { return "3 KB"; }
    bool isLocalExist() override { return true; }
    bool isBigAttachment() override { return false; }
    bool isBigAttachmentCompleted() override { return false; }
    void restartBigAttachmentUpload() override {}
    void pauseBigAttachmentUpload() override {}
    void download(DownloadSuccess, DownloadFailure, const std::shared_ptr<zorvel_gen::ProgressCallback>&) override {}
    std::string name_;
};

// The attachment list as plain public fields. The tests fill rows directly and read back what the
// page asked for; the calls that no test looks at do nothing or return empty values.
struct H5List final : zorvel_gen::AttachmentsUI {
    zorvel_gen::AttachmentViewModels rows;
    std::vector<std::vector<std::string>> inlineUpdates;
    // Set when the page registers itself through AddInterface. It is the way for a test to tell
    // the page that rows has changed, since writing to rows notifies nobody.
    std::shared_ptr<zorvel_gen::AttachmentsInterface> ui;
    void LoadAttachments(int64_t, int32_t, const std::string&, zorvel_gen::AttachmentType) override {}
    // What was added: the name, and whether it goes inline.
    std::vector<std::pair<std::string, bool>> added;
    // Keeps the name and the inline flag of each asset in the order given. It does not touch rows,
    // so an added asset never shows up in attachments() and the tests must look at added instead.
    void AddAssetsAsAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) override {
        for (const auto& asset : assets) added.emplace_back(asset->resourceName(), asset->isEmbedded());
    }
    int64_t getAttachmentSize() override { return 0; }
    void AddAssetsAsBigAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>&) override {}
    void AddInlineAttachment(const std::shared_ptr<wan::Attachment>&, const std::string&) override {}
    // Removal compares the shared pointers, not the names. The caller has to pass back the row
    // objects it was given; an equal-looking copy would remove nothing.
    void RemoveAttachments(const zorvel_gen::AttachmentViewModels& gone) override {
        for (const auto& row : gone) std::erase(rows, row);
    }
    void UpdateInlineAttachments(const std::vector<std::string>& ids) override { inlineUpdates.push_back(ids); }
    std::vector<std::shared_ptr<wan::Attachment>> GenerateDataModel() override { return {}; }
    std::vector<std::shared_ptr<wan::BigAttachment>> GenerateBigAttachmentDataModel() override { return {}; }
    void Discard() override {}
    void AddInterface(const std::shared_ptr<zorvel_gen::AttachmentsInterface>& screen) override { ui = screen; }
    bool hasChanged() override { return false; }
    int64_t totalByteSize() override { return 0; }
    std::vector<zorvel_gen::InlineImageSource> inlineResources() override { return {}; }
    zorvel_gen::AttachmentViewModels inlineAttachments() override { return {}; }
    zorvel_gen::AttachmentViewModels attachments() override { return rows; }
    zorvel_gen::AttachmentViewModels bigAttachments() override { return {}; }
    zorvel_gen::AttachmentViewModels attachmentsIncludeBigAttachment() override { return rows; }
    void SetAsCalendarMode(bool) override {}
};

// The core as the page sees it: one profile, one attachment list and a server that refuses every
// request. It notes each request, so a test can check both what was sent and how the page took the
// refusal.
struct H5Compose final : zorvel_gen::WebCompose {
    std::shared_ptr<H5List> list = std::make_shared<H5List>();
    std::shared_ptr<zorvel_gen::WebComposeDelegate> delegate;
    std::vector<std::string> requests;
    void AddDelegate(const std::shared_ptr<zorvel_gen::WebComposeDelegate>& d) override { delegate = d; }
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentManager() override { return list; }
    std::shared_ptr<zorvel_gen::AttachmentsUI> signatureAttachmentManager() override { return nullptr; }
    bool isSignatureEditing() override { return false; }
    void setSignatureEditing(bool) override {}
    // The map holds only strings, so the aliases travel as the text of a JSON array. The page has
    // to turn that text into a real array, which the first test checks.
    std::map<std::string, std::string> GetUserProfile() override {
        return {{"email", "mia@quenrak.test"}, {"displayName", "Mia"}, {"aliases", R"(["mi@quenrak.test"])"}};
    }
    // Notes the request as the method, a space and the data, then announces it to the delegate, if
    // one was added, and answers. The callback runs before this method returns, so the caller must
    // be ready for its answer while still inside the call. The msg in the answer is the text that
    // the save test waits for in the page.
    void AjaxRequest(const std::string&, const std::string& method, const std::string& data,
                     const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override {
        requests.push_back(method + " " + data);
        if (delegate) delegate->beforeSend();
        callback->call(R"({"code":400,"msg":"calendar not available"})");
    }
};

// WebAppFirst is a base class because bases are constructed before members: its constructor has
// run by the time view_ is built.
class H5ComposePageUiTest : public ::testing::Test, public quenrak::test::WebAppFirst {
protected:
    // Must stay above view_, whose initialiser uses it. Members are built in the order of
    // declaration and destroyed in reverse, so the view also goes first.
    std::shared_ptr<H5Compose> compose_ = std::make_shared<H5Compose>();
    compose::H5ComposePageView view_{WANWebCompose::fromCore(compose_)};

    // Loads the page and reports whether it is ready for scripts. The spy is made before the load
    // starts, so the signal cannot be missed, and its argument is read only after wait() has
    // succeeded, as the list would be empty otherwise. A finished load is not enough: the tests
    // read userProfile, so its presence is awaited too.
    bool load() {
        QSignalSpy loaded(&view_, &compose::H5ComposePageView::pageLoaded);
        view_.load();
        return loaded.wait(20000) && loaded.front().front().toBool() &&
               waitForScript(*view_.page(), QStringLiteral("!!window.userProfile"));
    }
    // Runs a script in the page and gives back its value. Scripts run only for their effect end in
    // "true", so that their value is a plain boolean and not whatever the last statement left.
    QVariant js(const QString& script) { return evaluate(*view_.page(), script); }
};

// Follows one save through the page: the profile arrives, the form is filled and submitted, the
// core refuses, and the refusal is shown while the form keeps its content.
TEST_F(H5ComposePageUiTest, ThePageSavesThroughTheCoreAndShowsItsRefusal) {
    ASSERT_TRUE(load());
    EXPECT_TRUE(js(QStringLiteral("Array.isArray(userProfile.aliases) && userProfile.aliases[0] === "
                                  "'mi@quenrak.test'"))
                    .toBool());
    EXPECT_TRUE(js(QStringLiteral("document.getElementById('organizer').textContent")).toString().contains(
        QStringLiteral("mia@quenrak.test")));

    // The body refers to a picture as cid:chart1, which gives the save an inline id to report to
    // the attachment list.
    js(QStringLiteral("document.getElementById('eventTitle').value = 'Review';"
                      "document.getElementById('editor').innerHTML = '<p>agenda <img src=\"cid:chart1\"></p>'; true"));
    js(QStringLiteral("document.getElementById('saveEvent').click(); true"));
    // The click only starts the save. The status text is the last thing to arrive, so waiting for
    // it means the request has already been noted when the checks below run.
    ASSERT_TRUE(waitForScript(*view_.page(), QStringLiteral("document.getElementById('saveStatus').textContent === "
                                                            "'calendar not available'")));
    // One click sends exactly one request. This is an ASSERT because front() on an empty vector
    // would be undefined.
    ASSERT_EQ(compose_->requests.size(), 1u);
    EXPECT_NE(compose_->requests.front().find("saveMimeItem"), std::string::npos);
    EXPECT_NE(compose_->requests.front().find("Review"), std::string::npos);
    ASSERT_FALSE(compose_->list->inlineUpdates.empty());
    // The list gets the bare id: src="cid:chart1" is reported as "chart1".
    EXPECT_EQ(compose_->list->inlineUpdates.front(), std::vector<std::string>{"chart1"});
    // The page keeps what was written.
    EXPECT_EQ(js(QStringLiteral("document.getElementById('eventTitle').value")).toString(), QStringLiteral("Review"));
}

TEST_F(H5ComposePageUiTest, TheAttachmentListIsShownAndARemovalReachesTheList) {
    ASSERT_TRUE(load());
    auto plan = std::make_shared<H5Row>("plan.pdf");
    // The rows are changed behind the page's back; it learns of them from OnAttachmentsUpdate
    // below.
    compose_->list->rows = {plan, std::make_shared<H5Row>("notes.txt")};
    // Non-null only if the page called AddInterface by the time its load finished; the next line
    // goes through this pointer.
    ASSERT_TRUE(compose_->list->ui);
    compose_->list->ui->OnAttachmentsUpdate(zorvel_gen::AttachmentType::Normal, "");
    ASSERT_TRUE(waitForScript(*view_.page(), QStringLiteral("document.querySelectorAll('#attachments li').length === 2")));
    // Only the start is compared, because textContent also takes in the text of the remove button
    // inside the same item.
    EXPECT_TRUE(js(QStringLiteral("document.querySelector('#attachments li').textContent")).toString().startsWith(
        QStringLiteral("plan.pdf (3 KB)")));
    // The first button belongs to the first row, plan.pdf, so notes.txt has to be the one left
    // over.
    js(QStringLiteral("document.querySelector('#attachments li button').click(); true"));
    // The removal travels from the page's script back to the list, so it is polled for instead of
    // being expected right after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return compose_->list->rows.size() == 1; }, 5000));
    EXPECT_EQ(compose_->list->rows.front()->fileName(), "notes.txt");
}

// Sets an environment variable for a scope.
struct EnvironmentFor {
    // The old value is read before the new one is set. qgetenv returns an empty array both for an
    // unset and for an empty variable, so had_ records which of the two it was.
    EnvironmentFor(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value.toUtf8());
    }
    // Puts back the old value, or removes the variable if there was none, so that later tests in
    // the process do not inherit it.
    ~EnvironmentFor() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }
    // Not a copy: the name must outlive this object, as the string literals used below do.
    const char* name_;
    QByteArray old_;
    bool had_;
};

// A tiny picture encoded as a real PNG in memory, so that code which decodes the bytes finds a
// valid image.
QByteArray pngBytes() {
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Pictures pasted or dropped into the description are kept as inline images
// of the event (none is lost on the way), and files pasted or dropped from
// elsewhere become its attachments in order.
TEST_F(H5ComposePageUiTest, PastedAndDroppedPicturesAndFilesReachTheEvent) {
    // The pictures are written under the program's folders: here, a
    // folder of the test's own.
    QTemporaryDir home;
    // Both variables are set before the page is loaded. They are declared after home and so are
    // restored before its folder is deleted.
    const EnvironmentFor cache("XDG_CACHE_HOME", home.filePath("cache"));
    const EnvironmentFor data("XDG_DATA_HOME", home.filePath("data"));
    ASSERT_TRUE(load());
    auto& added = compose_->list->added;

    // Markup carrying a data picture, as the engine's own paste brings it.
    view_.jsEditor().insertText(
        QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QString::fromLatin1(pngBytes().toBase64())));
    // The data picture reaches the list by way of the page, hence the wait; the pastes below are
    // checked without one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return added.size() == 1; }, 5000));
    EXPECT_TRUE(added[0].second) << "the picture goes inline";
    // Ready when no image carries the data-pasting mark any more and the editor holds one whose
    // source starts with cid:, in place of the data address that was inserted.
    EXPECT_TRUE(waitForScript(*view_.page(), QStringLiteral("!document.querySelector('img[data-pasting]') && "
                                                            "!!document.querySelector('#editor img[src^=\"cid:\"]')")))
        << "the picture keeps its place in the page";

    // Picture bytes on the clipboard, then a list of files.
    auto* picture = new QMimeData;
    // Made with new because the clipboard takes ownership of the data it is given; it must not be
    // deleted here.
    picture->setData(QStringLiteral("image/png"), pngBytes());
    QGuiApplication::clipboard()->setMimeData(picture);
    view_.paste();
    // Checked without waiting: paste() has to add the picture before it returns.
    ASSERT_EQ(added.size(), 2u);
    EXPECT_TRUE(added[1].second);
    QDir dir(home.path());
    // Only shot.png gets picture bytes, the other two get plain text.
    for (const char* name : {"b.txt", "a.txt", "shot.png"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(name) == "shot.png" ? pngBytes() : QByteArray("text"));
    }
    auto* files = new QMimeData;
    // b.txt is put before a.txt on purpose: a result sorted by name would fail the two checks
    // below.
    files->setUrls({QUrl::fromLocalFile(dir.filePath("b.txt")), QUrl::fromLocalFile(dir.filePath("a.txt"))});
    QGuiApplication::clipboard()->setMimeData(files);
    view_.paste();
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added[2], std::make_pair(std::string("b.txt"), false));
    EXPECT_EQ(added[3], std::make_pair(std::string("a.txt"), false));

    // A drop from another program: the picture inline, the file attached.
    QWidget* target = view_.findChild<QWebEngineView*>()->focusProxy();
    // The events go to the widget that the web view names as its focus proxy, not to the view
    // itself. Without a proxy there would be nothing to send them to.
    ASSERT_TRUE(target);
    // On the stack, unlike the clipboard data: a drag event only points to its data, so this must
    // outlive both events.
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(dir.filePath("shot.png")), QUrl::fromLocalFile(dir.filePath("a.txt"))});
    // The enter event comes before the drop, as in a real drag, and has to be accepted as well.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Four entries were there already; the drop adds shot.png as number 4, inline, and a.txt as
    // number 5, attached, in the order of the addresses.
    ASSERT_EQ(added.size(), 6u);
    EXPECT_TRUE(added[4].second);
    EXPECT_EQ(added[5], std::make_pair(std::string("a.txt"), false));
}

}  // namespace
