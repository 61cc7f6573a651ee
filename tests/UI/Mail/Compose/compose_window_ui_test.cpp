// The assembled compose window, offscreen, over a stand-in presenter: the
// parts reach the controller and back (the subject names the window, the
// presenter's tokens fill the fields, attachments show as chips in order),
// the send button goes through the empty-subject sheet, and closing an
// unchanged window discards the mail and deletes the window.
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QEnterEvent>
#include <QToolButton>
#include <QWebEngineView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "UI/Mail/Compose/default_font_window.h"
#include "UI/Mail/Compose/format_toolbar.h"
#include "UI/Mail/Compose/compose_editor_client.h"
#include "UI/Mail/Compose/compose_editor_view.h"
#include "bridge/web_container/wan_web_compose.h"
#include "bridge/web_container/wan_web_startup.h"
#include "web_container/zorvel_gen/company_contact_query.h"
#include "web_container/zorvel_gen/web_compose.h"
#include "UI/Mail/Compose/compose_header_view.h"
#include "UI/Mail/Compose/compose_prompts.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Zorvel/Attachment/attachment_opener.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "UI/Components/Zorvel/Attachment/attachment_chip_view.h"
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"
#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"
#include "UI/Mail/Compose/compose_window.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Mail/Compose/paste_handler.h"
#include "big_attachment.h"
#include "driver/error/error.h"
#include "tests/UI/Components/Zorvel/H5/h5_test_support.h"
#include "tests/UI/Components/Zorvel/web_test_app.h"
#include "tests/UI/Mail/Compose/compose_window_fakes.h"

namespace compose::test {
namespace {

class ComposeWindowTest : public ::testing::Test {
protected:
    ComposeWindowTest() {
        settings = std::make_shared<QSettings>(QDir(dir.path()).filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        ComposeProgram program;
        program.settings = settings;
        program.firstAccount = [] { return std::make_shared<wan::MutableAccount>(); };
        program.adjust = [this](ComposeEnvironment& env) {
            env.makeComposer = [this](const ComposeSource&, const std::shared_ptr<wan::Account>&) {
                return std::static_pointer_cast<zorvel_gen::MailComposer>(composer);
            };
        };
        setComposeProgram(program);
        // Each case's windows open at the size they are built with.
        kvm::defaults::standardUserDefaults().remove(kFrameKey);
    }
    ~ComposeWindowTest() override {
        // A window asked to close fades out first: the next case counts
        // open windows only once this case's are gone. Some cases end with a
        // window still open (its close waits on a page or a held clock), so
        // the wait may run out; it is a grace period, not a check.
        (void)QTest::qWaitFor([] { return ComposeWindowController::openWindowCount() == 0; }, 5000);
        setComposeProgram({});
        kvm::defaults::standardUserDefaults().remove(kFrameKey);
    }
    static inline const QString kFrameKey = QStringLiteral("quenrak_window_state_KVMMailComposeWindowController");

    quenrak::test::WebAppFirst app;
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings;
    std::shared_ptr<FakeComposer> composer = std::make_shared<FakeComposer>();
};

TEST_F(ComposeWindowTest, ThePartsReachTheControllerAndBack) {
    composer->onAddInterface = [](zorvel_gen::MailComposerInterface& ui) {
        ui.onLoadAttendeeTokens({std::make_shared<FakeToken>("bob@quenrak.test", "Bob")}, 0);
        ui.onSendableChanged(true);
    };
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), kvm::localized(QStringLiteral("mail.compose.title.compose")));
    EXPECT_EQ(QKeySequence::fromString(settings->value(QString::fromLatin1(ComposeWindow::kSendShortcutKey)).toString(),
                                       QKeySequence::PortableText),
              QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return));
    EXPECT_TRUE(window->sendButton()->isEnabled());
    // The address fields open 660 wide, and follow the window once resized.
    QApplication::processEvents();
    EXPECT_EQ(window->header()->toTokenField()->preferredMaxWidth(), 660);
    window->resize(window->width() + 100, window->height());
    QApplication::processEvents();
    EXPECT_EQ(window->header()->toTokenField()->preferredMaxWidth(), window->width() - 96);

    window->header()->subjectTextField()->setText(QStringLiteral("Quarterly numbers"));
    QApplication::processEvents();
    window->controller().subjectTextDidChange(window->header()->subject());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarterly numbers"));

    // The attachment area and its title (text style 13) show from the
    // start, before any attachment; the saved-draft mark is the "accept"
    // glyph, hidden until a draft is saved.
    EXPECT_TRUE(window->attachmentArea()->isVisible());
    EXPECT_TRUE(window->attachmentTitleLabel()->isVisible());
    EXPECT_EQ(window->attachmentTitleLabel()->text(), QStringLiteral("Attachments"));
    EXPECT_EQ(window->attachmentTitleLabel()->font().pixelSize(), 14);
    EXPECT_EQ(window->attachmentTitleLabel()->palette().color(QPalette::WindowText), QColor(153, 153, 153));
    EXPECT_FALSE(window->savedDraftIndicator()->pixmap().isNull());
    EXPECT_FALSE(window->savedDraftIndicator()->isVisible());

    std::vector<std::string> rowLog;
    composer->list->rows = {std::make_shared<FakeRow>("a.pdf", &rowLog), std::make_shared<FakeRow>("b.txt", &rowLog)};
    composer->list->interface->OnAttachmentsUpdate(zorvel_gen::AttachmentType(1), "");
    const QStringList chips = window->attachmentTexts();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_TRUE(chips[0].startsWith(QStringLiteral("a.pdf")));
    EXPECT_TRUE(chips[1].startsWith(QStringLiteral("b.txt")));
    EXPECT_TRUE(window->attachmentArea()->isVisible());

    composer->changed = true;
    window->close();  // changed: the three-button sheet
    QApplication::processEvents();
    EXPECT_TRUE(window);
    auto* sheet = qobject_cast<QMessageBox*>(window->prompts().currentSheet());
    ASSERT_TRUE(sheet);
    for (QAbstractButton* b : sheet->buttons())
        if (b->text() == kvm::localized(QStringLiteral("mail.compose.save.alert.discard"))) b->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(composer->has("discard"));
}

TEST_F(ComposeWindowTest, TheSenderChosenInThePopUpIsThePresenters) {
    composer->onAddInterface = [](zorvel_gen::MailComposerInterface& ui) {
        ui.onLoadProposedSender({std::make_shared<FakeSender>("me@q.test"), std::make_shared<FakeSender>("team@q.test")});
    };
    ComposeSource source;
    source.enableMultiAccounts = true;
    QPointer<ComposeWindow> window = ComposeWindow::open(source);
    QComboBox* popup = window->header()->senderPopUp();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->count() == 2; }, 2000));
    EXPECT_EQ(popup->currentText(), QStringLiteral("me@q.test"));
    // Filling the pop-up is no choice.
    EXPECT_TRUE(std::none_of(composer->log.begin(), composer->log.end(),
                             [](const std::string& entry) { return entry.rfind("sender", 0) == 0; }));

    popup->setFocus();
    QTest::keyClick(popup, Qt::Key_Down);
    EXPECT_EQ(popup->currentText(), QStringLiteral("team@q.test"));
    EXPECT_TRUE(composer->has("sender team@q.test"));
    window->controller().requestClose();
}

TEST_F(ComposeWindowTest, ADefaultFontChosenFromTheToolbarIsStoredAndTheNextWindowsFont) {
    biz::UISettingCenter centre(settings, QStringLiteral("60"));
    ComposeProgram program = composeProgram();
    program.settingCenter = &centre;
    setComposeProgram(program);
    composer->onAddInterface = [](zorvel_gen::MailComposerInterface& ui) {
        ui.onLoadBody(std::make_shared<FakeBody>(""));
    };

    QPointer<ComposeWindow> first = ComposeWindow::open(ComposeSource::defaultSource());
    first->toolbar()->showSetDefaultFontWindow();
    DefaultFontWindow* fonts = first->toolbar()->defaultFontWindow();
    ASSERT_TRUE(fonts);
    fonts->setFontName(QStringLiteral("DejaVu Serif"));
    fonts->setSize(18);
    fonts->close();
    EXPECT_EQ(centre.defaultComposeFont().fontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(centre.defaultComposeFont().fontSize, 18);
    first->controller().requestClose();

    // Stored: a centre reading the store again has it too.
    biz::UISettingCenter reread(settings, QStringLiteral("60"));
    reread.loadAllSetting();
    EXPECT_EQ(reread.defaultComposeFont().fontName, QStringLiteral("DejaVu Serif"));

    QPointer<ComposeWindow> second = ComposeWindow::open(ComposeSource::defaultSource());
    EXPECT_EQ(second->editor()->jsEditor().composeFont().fontName, QStringLiteral("DejaVu Serif"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return second->editor()->jsEditor().isEditorLoaded(); }, 20000));
    ASSERT_TRUE(quenrak::test::waitForScript(*second->editor()->page(),
                                             QStringLiteral("!!document.getElementById('defaultArea')")));
    EXPECT_EQ(quenrak::test::evaluate(*second->editor()->page(),
                                      QStringLiteral("document.getElementById('defaultArea').style.fontSize")),
              QVariant(QStringLiteral("18px")));
    EXPECT_TRUE(quenrak::test::evaluate(*second->editor()->page(),
                                        QStringLiteral("getComputedStyle(document.getElementById('defaultArea'))"
                                                       ".fontFamily"))
                    .toString()
                    .contains(QStringLiteral("DejaVu Serif")));
    second->controller().requestClose();
}

TEST_F(ComposeWindowTest, SendingWithoutSubjectAsksFirst) {
    // As the presenter does: the body comes with the interface, and the
    // editor's page loads it (a body never read is not sent).
    composer->onAddInterface = [](zorvel_gen::MailComposerInterface& ui) {
        ui.onLoadBody(std::make_shared<FakeBody>("<p>the numbers</p>"));
    };
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    composer->sendFailure = std::make_pair(0, std::string("Recipient is empty"));
    window->sendButton()->setEnabled(true);
    window->sendButton()->click();
    auto* sheet = qobject_cast<QMessageBox*>(window->prompts().currentSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->informativeText(), kvm::localized(QStringLiteral("mail.compose.nosubject.message")));
    EXPECT_EQ(composer->sends, 0);
    sheet->buttons().first()->click();  // Confirm
    ASSERT_TRUE(QTest::qWaitFor([&] { return composer->sends == 1; }, 5000));
    // Refused: the alert, the window stays.
    EXPECT_TRUE(window);
    window->controller().requestClose();
}

// A send shortcut the user recorded stays when a window loads (the default
// is stored only where none is) and presses Send.
TEST_F(ComposeWindowTest, ARecordedSendShortcutStaysAndPressesSend) {
    settings->setValue(QString::fromLatin1(ComposeWindow::kSendShortcutKey), QStringLiteral("Ctrl+J"));
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    EXPECT_EQ(settings->value(QString::fromLatin1(ComposeWindow::kSendShortcutKey)).toString(), QStringLiteral("Ctrl+J"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->sendButton()->setEnabled(true);
    QTest::keyClick(window->header()->subjectTextField(), Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(window->prompts().currentSheet());  // the default no longer sends
    QTest::keyClick(window->header()->subjectTextField(), Qt::Key_J, Qt::ControlModifier);
    // No subject: Send asks first.
    EXPECT_TRUE(qobject_cast<QMessageBox*>(window->prompts().currentSheet()));
    window->controller().requestClose();
}

TEST_F(ComposeWindowTest, TheEditorsLocalSavesKeepTheBodysHtml) {
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ComposeEditorDelegate* delegate = window->editor()->delegate();
    ASSERT_TRUE(delegate);
    delegate->saveDraft(QStringLiteral("<p>plain</p>"), false);
    EXPECT_EQ(composer->lastDraft, "<p>plain</p>");
    EXPECT_EQ(window->controller().currentContent(), QStringLiteral("<p>plain</p>"));
    window->controller().requestClose();
}

TEST_F(ComposeWindowTest, AnUnchangedWindowClosesAtOnce) {
    const int before = ComposeWindowController::openWindowCount();
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    EXPECT_EQ(ComposeWindowController::openWindowCount(), before + 1);
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(composer->has("discard"));
    EXPECT_EQ(ComposeWindowController::openWindowCount(), before);
    EXPECT_TRUE(kvm::defaults::standardUserDefaults().contains(kFrameKey));
}

// The window's own Add Attachment button, bordered beside Send, opens the
// file chooser as the header's does; the saved-draft tip is in the small
// grey of the tips.
TEST_F(ComposeWindowTest, TheWindowsOwnAttachmentButtonChoosesFilesAndTheSavedTipIsGrey) {
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window && window->addAttachmentsButton());
    EXPECT_EQ(window->addAttachmentsButton()->text(), kvm::localized(QStringLiteral("mail.compose.add.attachment")));
    EXPECT_TRUE(window->addAttachmentsButton()->styleSheet().contains(QStringLiteral("border: 1px solid rgb(221, 221, 221)")));
    window->addAttachmentsButton()->click();
    auto* chooser = qobject_cast<QFileDialog*>(window->prompts().currentSheet());
    ASSERT_TRUE(chooser) << "no file chooser";
    EXPECT_EQ(chooser->fileMode(), QFileDialog::ExistingFiles);
    chooser->reject();

    window->showSavedDraftTip(QStringLiteral("Saved 10:04"));
    EXPECT_EQ(window->saveDraftSuccessTip()->palette().color(QPalette::WindowText), QColor(121, 121, 121));
    EXPECT_EQ(window->saveDraftSuccessTip()->font().pixelSize(), 12);
    window->close();
}

// The window's frame is kept each time the window stops being the active
// one, not only when it closes, and the next compose window opens with it;
// the page tracker hears the window come and go.
TEST_F(ComposeWindowTest, TheFrameIsKeptWhenTheWindowStopsBeingActiveAndTheTrackerHearsIt) {
    struct Tracker final : WANPageTracker {
        const QObject* watched = nullptr;
        QStringList heard;
        void pageAppear(const QObject* page) override {
            if (page == watched) heard << QStringLiteral("appear ") + page->metaObject()->className();
        }
        void pageDisappear(const QObject* page) override {
            if (page == watched) heard << QStringLiteral("disappear ") + page->metaObject()->className();
        }
    };
    auto tracker = std::make_shared<Tracker>();
    setPageTracker(tracker);
    QPointer<ComposeWindow> window = new ComposeWindow(ComposeSource::defaultSource());
    tracker->watched = &window->windowController();
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->resize(912, 706);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isActiveWindow(); }, 2000));
    EXPECT_TRUE(kvm::defaults::standardUserDefaults().contains(kFrameKey)) << "kept as it stopped being active";
    // The window may come and go more than once while it settles; each
    // appearance is followed by its disappearance.
    ASSERT_FALSE(tracker->heard.isEmpty());
    for (qsizetype i = 0; i < tracker->heard.size(); ++i)
        EXPECT_EQ(tracker->heard[i], i % 2 == 0 ? QStringLiteral("appear KVMMailComposeWindowController")
                                                : QStringLiteral("disappear KVMMailComposeWindowController"));
    EXPECT_EQ(tracker->heard.size() % 2, 0);

    // Still open, and a second compose window takes that frame.
    ASSERT_TRUE(window);
    QPointer<ComposeWindow> next = new ComposeWindow(ComposeSource::defaultSource());
    EXPECT_EQ(next->size(), QSize(912, 706));
    setPageTracker(nullptr);
    delete next.data();
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
}

// Tab through the address fields of a mail whose To the presenter filled
// (a reply's) changes nothing: it still closes at once when nothing was
// typed, with Escape as with the close button. An address typed into Cc
// and left there does change it, and closing asks.
TEST_F(ComposeWindowTest, AddressFieldsPassedThroughLeaveTheMailUnchanged) {
    composer->onAddInterface = [](zorvel_gen::MailComposerInterface& ui) {
        ui.onLoadAttendeeTokens({std::make_shared<FakeToken>("ann@partner.example", "Ann Lee")}, 0);
    };
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* to = window->header()->toTokenField();
    to->setFocus(Qt::BacktabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(to->textView());
    QTest::keyClick(to->textView(), Qt::Key_Tab);
    QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    window->header()->subjectTextField()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClick(window->header()->subjectTextField(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 3000)) << "the untouched mail asked to be saved";
    EXPECT_TRUE(composer->has("discard"));
    for (const std::string& entry : composer->log) EXPECT_NE(entry.rfind("reset", 0), 0u) << entry;

    composer->log.clear();
    QPointer<ComposeWindow> typed = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(QTest::qWaitForWindowActive(typed));
    auto* cc = typed->header()->ccTokenField();
    cc->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(cc->textView());
    QTest::keyClicks(cc->textView(), QStringLiteral("bob@quenrak.test"));
    typed->header()->subjectTextField()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    typed->close();
    QMessageBox* sheet = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        sheet = typed ? qobject_cast<QMessageBox*>(typed->prompts().currentSheet()) : nullptr;
        return sheet || !typed;
    }, 3000));
    ASSERT_TRUE(typed) << "a mail with a typed address closed without asking";
    ASSERT_TRUE(sheet);
    for (QAbstractButton* b : sheet->buttons())
        if (b->text() == kvm::localized(QStringLiteral("mail.compose.save.alert.discard"))) b->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return typed.isNull(); }, 3000));
}

TEST_F(ComposeWindowTest, AListWindowStaysWhileItsCloseAsksAndLeavesTheManagerWhenItCloses) {
    WANMutableMail row;
    row.setItemID(QStringLiteral("m-1"));
    const WANMail mail(row.toCore());
    ComposeSessionWindows windows;
    const QString key = kvm::composeWindowKey(3, mail.itemID());
    kvm::openDetachedWindow(windows, key, [&] { return windows.controllerFor(kvm::SessionComposeWindows::Kind::Reply, mail); });
    QObject* handle = biz::DissociateWindowManager::shared().windowControllerWithBizKey(key);
    ASSERT_TRUE(handle);
    QPointer<ComposeWindow> window = qobject_cast<ComposeWindow*>(handle->parent());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    // Asked again: the same window comes to the front.
    kvm::openDetachedWindow(windows, key, [&] { return windows.controllerFor(kvm::SessionComposeWindows::Kind::Reply, mail); });
    EXPECT_EQ(biz::DissociateWindowManager::shared().windowControllerWithBizKey(key), handle);

    composer->changed = true;
    window->close();  // the question; the window stays
    QTest::qWait(50);
    ASSERT_TRUE(window);
    EXPECT_EQ(biz::DissociateWindowManager::shared().windowControllerWithBizKey(key), handle);
    auto* sheet = qobject_cast<QMessageBox*>(window->prompts().currentSheet());
    ASSERT_TRUE(sheet);
    for (QAbstractButton* b : sheet->buttons())
        if (b->text() == kvm::localized(QStringLiteral("mail.compose.save.alert.discard"))) b->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 2000));
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(biz::DissociateWindowManager::shared().windowControllerWithBizKey(key), nullptr);
}

TEST(ComposeProgramSources, MailtoFieldsAndListCommandsBecomeTheirSources) {
    const ComposeSource link =
        sourceForMailto({QStringLiteral("bob@quenrak.test"), QStringLiteral("not an address")},
                        {QStringLiteral(" ann@quenrak.test ")}, {}, QStringLiteral("Hi"), QStringLiteral("a < b\nc"));
    ASSERT_EQ(link.to.size(), 1);
    EXPECT_EQ(link.to[0].email, QStringLiteral("bob@quenrak.test"));
    EXPECT_EQ(link.to[0].name, QStringLiteral("bob"));
    ASSERT_EQ(link.cc.size(), 1);
    EXPECT_EQ(link.cc[0].email, QStringLiteral("ann@quenrak.test"));
    EXPECT_TRUE(link.bcc.isEmpty());
    EXPECT_EQ(link.subject, QStringLiteral("Hi"));
    EXPECT_EQ(link.body, QStringLiteral("a &lt; b<br>c"));
    EXPECT_TRUE(link.isHtml);
    EXPECT_TRUE(link.takesInitialValues());

    WANMutableMail row;
    row.setReferType(3);
    const WANMail mail(row.toCore());
    using Kind = kvm::SessionComposeWindows::Kind;
    const struct {
        Kind kind;
        int64_t action;
    } cases[] = {{Kind::Reply, 1}, {Kind::ReplyAll, 2}, {Kind::Forward, 3}, {Kind::SendAgain, 0},
                 {Kind::SameRecipients, 0}, {Kind::EditDraft, 4}, {Kind::ComposingMail, 3}};
    for (const auto& c : cases) EXPECT_EQ(ComposeSessionWindows::sourceFor(c.kind, mail).composeAction, c.action);
    EXPECT_EQ(ComposeSessionWindows::sourceFor(Kind::SendAgain, mail).mailForSendAgain, mail);
}

// Each chip acts on its own row: its remove button removes that row (its
// upload paused first), a failed upload shows the failure and a retry
// button that restarts that row's upload, and a row kept through a refresh
// keeps its chip and what the chip shows.
TEST_F(ComposeWindowTest, EachChipRemovesOrRetriesItsOwnRow) {
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    std::vector<std::string> rowLog;
    auto a = std::make_shared<FakeRow>("a.pdf", &rowLog);
    auto b = std::make_shared<FakeRow>("b.txt", &rowLog);
    a->big = true;
    composer->list->rows = {a, b};
    composer->list->interface->OnAttachmentsUpdate(zorvel_gen::AttachmentType(1), "");
    auto chips = window->attachmentChips();
    ASSERT_EQ(chips.size(), 2);
    for (auto* chip : chips) {
        EXPECT_FALSE(chip->chip().fileIcon().isNull());
        EXPECT_FALSE(chip->removeButton()->accessibleName().isEmpty());
    }
    EXPECT_TRUE(chips[0]->chip().isProgressShown());  // a big file not yet uploaded

    // A right press selects its chip alone, with the selected background.
    for (int pressed : {0, 1}) {
        std::unique_ptr<QMenu> menu(chips[pressed]->makeMenu(true, false, window));
        for (int i = 0; i < 2; ++i) EXPECT_EQ(chips[i]->chip().isSelected(), i == pressed) << pressed << i;
        EXPECT_EQ(chips[pressed]->chip().backgroundColor(), QPalette().color(QPalette::Active, QPalette::Highlight));
        EXPECT_NE(chips[1 - pressed]->chip().backgroundColor(), chips[pressed]->chip().backgroundColor());
    }

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(chips[1], &enter);
    ASSERT_TRUE(chips[1]->removeButton()->isVisibleTo(chips[1]));
    chips[1]->removeButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !composer->list->removed.empty(); }, 2000));
    ASSERT_EQ(composer->list->removed.size(), 1u);
    EXPECT_EQ(composer->list->removed[0], b);
    EXPECT_NE(std::find(rowLog.begin(), rowLog.end(), "pause b.txt"), rowLog.end());

    composer->list->rows = {a};
    composer->list->interface->OnAttachmentsUpdate(zorvel_gen::AttachmentType(1), "");
    ASSERT_EQ(window->attachmentChips().size(), 1);
    EXPECT_EQ(window->attachmentChips()[0], chips[0]);

    composer->list->interface->onAttachmentUploadFailed(a, std::make_shared<wan::Error>(int64_t{5}, "refused", false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chips[0]->chip().isErrorShown(); }, 2000));
    EXPECT_TRUE(chips[0]->chip().isRetryShown());
    composer->list->interface->OnAttachmentsUpdate(zorvel_gen::AttachmentType(2), "");
    EXPECT_TRUE(window->attachmentChips()[0]->chip().isErrorShown());
    QApplication::sendEvent(chips[0], &enter);
    ASSERT_TRUE(chips[0]->retryButton()->isVisibleTo(chips[0]));
    chips[0]->retryButton()->click();
    EXPECT_NE(std::find(rowLog.begin(), rowLog.end(), "restart a.pdf"), rowLog.end());
    window->controller().requestClose();
}

// Tab from the subject goes into the body (not to the formatting bar);
// Shift+Tab is left to the window's own order.
TEST_F(ComposeWindowTest, TabFromTheSubjectGoesIntoTheBody) {
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    QLineEdit* subject = window->header()->subjectTextField();
    EXPECT_EQ(subject->accessibleName(), kvm::localized(QStringLiteral("mail.compose.subject")));
    subject->setFocus();
    ASSERT_EQ(window->focusWidget(), subject);
    QTest::keyClick(subject, Qt::Key_Tab);
    // The window's own focus (an offscreen window is never the active one).
    QWidget* focused = window->focusWidget();
    ASSERT_TRUE(focused);
    EXPECT_TRUE(focused == window->editor()->composeWebView() ||
                window->editor()->composeWebView()->isAncestorOf(focused))
        << focused->metaObject()->className();
    window->controller().requestClose();
}

// The sender pop-up shows once two or more accounts are signed in, and
// stays hidden with one.
TEST_F(ComposeWindowTest, TheSenderPopUpShowsWithTwoSignedInAccounts) {
    for (int signedIn : {1, 2, 3}) {
        ComposeProgram program = composeProgram();
        program.signedInAccountCount = [signedIn] { return signedIn; };
        setComposeProgram(program);
        QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
        ASSERT_TRUE(window);
        QComboBox* popup = window->header()->senderPopUp();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->isHidden(), signedIn < 2) << signedIn;
        window->controller().requestClose();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 5000)) << signedIn;
    }
}

// A mail link's recipients keep the names written with them, a comma in a
// quoted name included; a bare address is named by its local part.
TEST(ComposeMailto, RecipientsKeepTheirNames) {
    EXPECT_EQ(splitAddressList(QStringLiteral(R"("Lee, Ann" <ann@q.test>, bob@q.test,, Carl <c@q.test>)")),
              (QStringList{QStringLiteral(R"("Lee, Ann" <ann@q.test>)"), QStringLiteral("bob@q.test"),
                           QStringLiteral("Carl <c@q.test>")}));
    const struct Case {
        const char* text;
        const char* email;  // empty: none
        const char* name;
    } cases[] = {
        {R"("Lee, Ann" <ann@q.test>)", "ann@q.test", "Lee, Ann"},
        {R"(  Carl Berg   <carl@q.test> )", "carl@q.test", "Carl Berg"},
        {R"("Dan \"D\" Ek" <dan@q.test>)", "dan@q.test", R"(Dan "D" Ek)"},
        {R"(<eve@q.test>)", "eve@q.test", "eve"},
        {"fay@q.test", "fay@q.test", "fay"},
        {R"(Gus <not an address>)", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = ComposeRecipient::fromAddress(QString::fromUtf8(c.text));
        ASSERT_EQ(r.has_value(), *c.email != 0);
        if (!r) continue;
        EXPECT_EQ(r->email, QString::fromUtf8(c.email));
        EXPECT_EQ(toTokenName(*r), QString::fromUtf8(c.name));
    }
    const ComposeSource source =
        sourceForMailto(splitAddressList(QStringLiteral(R"("Lee, Ann" <ann@q.test>)")), {}, {}, {}, {});
    ASSERT_EQ(source.to.size(), 1);
    EXPECT_EQ(source.to[0].name, QStringLiteral("Lee, Ann"));
}

}  // namespace
}  // namespace compose::test
namespace compose::test {
namespace {

// Stands in for the desktop's file opener.
class RecordingOpener final : public kvm::attachment::AttachmentOpener {
public:
    bool openFile(const QString& path) override {
        opened << path;
        return true;
    }
    bool openFileWithApplication(const QString& path, const QString& entry) override {
        opened << path + QStringLiteral(" with ") + entry;
        return true;
    }
    QStringList opened;
};

std::vector<std::shared_ptr<FakeRow>> showRows(FakeComposer& composer, int count, std::vector<std::string>* log,
                                               const std::string& url = {}) {
    std::vector<std::shared_ptr<FakeRow>> rows;
    composer.list->rows.clear();
    for (int i = 0; i < count; ++i) {
        rows.push_back(std::make_shared<FakeRow>("file" + std::to_string(i) + ".pdf", log));
        rows.back()->url = url;
        composer.list->rows.push_back(rows.back());
    }
    composer.list->interface->OnAttachmentsUpdate(zorvel_gen::AttachmentType(1), "");
    return rows;
}

// However many attachments a mail has, the chips wrap inside the window's
// width and every one of them is listed; a few rows show, the rest scroll.
TEST_F(ComposeWindowTest, ManyAttachmentsWrapInsideTheWindow) {
    for (int count : {1, 4, 7, 12, 40}) {
        QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
        ASSERT_TRUE(window);
        window->resize(860, 680);
        std::vector<std::string> log;
        showRows(*composer, count, &log);
        QApplication::processEvents();
        window->resize(860, 680);
        QApplication::processEvents();
        EXPECT_LE(window->width(), 860) << count << " attachments";
        EXPECT_LE(window->minimumSizeHint().width(), 860) << count;
        EXPECT_LE(window->height(), 680) << count;
        const auto chips = window->attachmentChips();
        ASSERT_EQ(chips.size(), count);
        for (auto* chip : chips) {
            // Inside the area's width: a row never runs past the edge.
            const QRect inArea(chip->mapTo(window->attachmentArea(), QPoint(0, 0)), chip->size());
            EXPECT_LE(inArea.right(), window->attachmentArea()->width()) << count;
            EXPECT_TRUE(chip->isVisibleTo(window)) << count;
        }
        if (count >= 7) EXPECT_GT(chips.back()->y(), chips.front()->y()) << "the chips wrap";
        window->controller().requestClose();
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 3000)) << count;
    }
}

// The chip's menu acts on the file the mail carries: open, open with, save
// to Downloads and copy; a file that is not on this computer offers none.
TEST_F(ComposeWindowTest, ChipMenuCommandsActOnTheFile) {
    QTemporaryDir home;
    const QString downloads = home.filePath(QStringLiteral("Downloads"));
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    {
        QFile dirs(home.filePath(QStringLiteral("user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"" + downloads.toUtf8() + "\"\n");
    }
    const QString file = home.filePath(QStringLiteral("report.pdf"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 report");
    }
    auto opener = std::make_shared<RecordingOpener>();
    kvm::attachment::setAttachmentOpener(opener);

    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    std::vector<std::string> log;
    auto rows = showRows(*composer, 1, &log, QUrl::fromLocalFile(file).toString().toStdString());
    auto* chip = window->attachmentChips().value(0);
    ASSERT_TRUE(chip);
    auto trigger = [&](const QString& key) {
        std::unique_ptr<QMenu> menu(chip->makeMenu(true, false, window));
        if (!menu) return false;
        for (QAction* action : menu->actions()) {
            if (action->text() == kvm::localized(key)) {
                action->trigger();
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(trigger(QStringLiteral("attachment.open")));
    EXPECT_EQ(opener->opened, QStringList{file});
    ASSERT_TRUE(trigger(QStringLiteral("attachment.save.2download")));
    ASSERT_TRUE(trigger(QStringLiteral("attachment.save.2download")));
    // Under the name of the file the mail carries.
    QFile saved(downloads + QStringLiteral("/report.pdf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << "Save to Downloads wrote nothing";
    EXPECT_EQ(saved.readAll(), QByteArray("%PDF-1.4 report"));
    EXPECT_TRUE(QFileInfo::exists(downloads + QStringLiteral("/report-1.pdf"))) << "a second save keeps the first";
    ASSERT_TRUE(trigger(QStringLiteral("attachment.copy")));
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->urls(), QList<QUrl>{QUrl::fromLocalFile(file)});

    // A forwarded file still on the service: removing it is all there is.
    rows[0]->url = "file:///nowhere/at/all.pdf";
    EXPECT_FALSE(trigger(QStringLiteral("attachment.open")));
    EXPECT_FALSE(trigger(QStringLiteral("attachment.save.2download")));
    EXPECT_FALSE(trigger(QStringLiteral("attachment.copy")));
    EXPECT_TRUE(trigger(QStringLiteral("attachment.remove")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !composer->list->removed.empty(); }, 2000));

    window->controller().requestClose();
    kvm::attachment::setAttachmentOpener(nullptr);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

// The attachment list takes the keyboard and several chips at once:
// Ctrl-click adds a chip to the selection and Delete removes exactly the
// selected ones (their uploads paused first); Ctrl+A and Delete remove them
// all; Shift-click chooses one for Space, which previews it and closes the
// preview again.
TEST_F(ComposeWindowTest, TheAttachmentListSelectsSeveralAndDeletesOrPreviewsWithKeys) {
    QTemporaryDir files;
    std::vector<std::string> log;
    std::vector<std::shared_ptr<FakeRow>> rows;
    composer->list->rows.clear();
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        QFile file(files.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("The words of ") + name);
        file.close();
        rows.push_back(std::make_shared<FakeRow>(name, &log));
        rows.back()->url = QUrl::fromLocalFile(file.fileName()).toString().toStdString();
        composer->list->rows.push_back(rows.back());
    }
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    composer->list->interface->OnAttachmentsUpdate(zorvel_gen::AttachmentType(1), "");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    kvm::attachment::WANAttachmentsListView* list = window->attachmentList();
    const auto chips = window->attachmentChips();
    ASSERT_EQ(chips.size(), 3);
    auto removedNames = [&] {
        std::vector<std::string> names;
        for (const auto& row : composer->list->removed) names.push_back(row->fileName());
        return names;
    };

    QTest::mouseClick(chips[0], Qt::LeftButton, {}, chips[0]->rect().center());
    QTest::mouseClick(chips[2], Qt::LeftButton, Qt::ControlModifier, chips[2]->rect().center());
    EXPECT_EQ(list->controller().selectedRows(), (QList<int>{0, 2}));
    EXPECT_TRUE(chips[0]->chip().isSelected() && chips[2]->chip().isSelected() && !chips[1]->chip().isSelected());
    EXPECT_EQ(window->focusWidget(), list) << "a press on a chip gives the list the keyboard";
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(removedNames(), (std::vector<std::string>{"one.txt", "three.txt"}));
    EXPECT_NE(std::find(log.begin(), log.end(), "pause one.txt"), log.end());
    EXPECT_TRUE(list->controller().selectedRows().isEmpty());

    composer->list->removed.clear();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->controller().selectedRows(), (QList<int>{0, 1, 2}));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(removedNames(), (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));

    QTest::mouseClick(chips[1], Qt::LeftButton, Qt::ShiftModifier, chips[1]->rect().center());
    EXPECT_EQ(list->controller().focusedRow(), 1);
    QTest::keyClick(list, Qt::Key_Space);
    ASSERT_NE(list->preview(), nullptr);
    EXPECT_TRUE(list->preview()->isVisible());
    EXPECT_EQ(list->preview()->currentIndex(), 1);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_FALSE(list->preview()->isVisible());
    window->controller().requestClose();
}

// A screen reader hears how far a big attachment's upload is, and that it
// failed.
TEST_F(ComposeWindowTest, ChipNamesSayTheUploadProgress) {
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    std::vector<std::string> log;
    auto big = std::make_shared<FakeRow>("film.mov", &log);
    big->big = true;
    auto small = std::make_shared<FakeRow>("note.txt", &log);
    composer->list->rows = {big, small};
    composer->list->interface->OnAttachmentsUpdate(zorvel_gen::AttachmentType(1), "");
    auto chips = window->attachmentChips();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[1]->accessibleName(), QStringLiteral("note.txt"));
    composer->list->interface->OnAttachmentUploadProgressChanged(big, 40, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chips[0]->accessibleName().contains(QStringLiteral("40%")); }, 2000))
        << chips[0]->accessibleName().toStdString();
    EXPECT_EQ(chips[0]->accessibleName(),
              kvm::localized(QStringLiteral("mail.attachment.uploading")).arg(QStringLiteral("film.mov")).arg(40));
    composer->list->interface->onAttachmentUploadFailed(big, std::make_shared<wan::Error>(int64_t{5}, "refused", false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chips[0]->chip().isErrorShown(); }, 2000));
    EXPECT_EQ(chips[0]->accessibleName(),
              kvm::localized(QStringLiteral("mail.attachment.uploadFailed")).arg(QStringLiteral("film.mov")));
    window->controller().requestClose();
}

// A big attachment the mail carries says how long the service keeps it,
// on its chip and to a screen reader; past that day it says it expired.
TEST_F(ComposeWindowTest, BigAttachmentChipsSayTheirExpiry) {
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    std::vector<std::string> log;
    auto rowWith = [&](const char* name, qint64 expires) {
        auto row = std::make_shared<FakeRow>(name, &log);
        row->big = true;
        auto record = std::make_shared<wan::MutableBigAttachment>();
        record->setExpireTime(expires);
        row->bigRow = record;
        return row;
    };
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const qint64 later = now + 10 * 86400, earlier = now - 2 * 86400;
    auto kept = rowWith("film.mov", later);
    auto gone = rowWith("old.iso", earlier);
    auto unnamed = rowWith("raw.bin", 0);
    composer->list->rows = {kept, gone, unnamed};
    composer->list->interface->OnAttachmentsUpdate(zorvel_gen::AttachmentType(1), "");
    const auto chips = window->attachmentChips();
    ASSERT_EQ(chips.size(), 3);
    auto day = [](qint64 at) { return QDateTime::fromSecsSinceEpoch(at).date().toString(QStringLiteral("yyyy-MM-dd")); };
    const QString expires = kvm::localized(QStringLiteral("mail.attachment.big.expires")).arg(day(later));
    const QString expired = kvm::localized(QStringLiteral("mail.attachment.big.expired")).arg(day(earlier));
    EXPECT_TRUE(chips[0]->chip().fileSize().endsWith(expires)) << chips[0]->chip().fileSize().toStdString();
    // (Each is still uploading: the spoken name says that first.)
    EXPECT_TRUE(chips[0]->accessibleName().startsWith(QStringLiteral("film.mov")));
    EXPECT_TRUE(chips[0]->accessibleName().endsWith(QStringLiteral(", ") + expires)) << chips[0]->accessibleName().toStdString();
    EXPECT_TRUE(chips[1]->chip().fileSize().endsWith(expired)) << chips[1]->chip().fileSize().toStdString();
    EXPECT_TRUE(chips[1]->accessibleName().endsWith(QStringLiteral(", ") + expired)) << chips[1]->accessibleName().toStdString();
    const QString anyExpiry = kvm::localized(QStringLiteral("mail.attachment.big.expires")).arg(QString()).trimmed();
    EXPECT_FALSE(chips[2]->accessibleName().contains(anyExpiry));
    EXPECT_FALSE(chips[2]->chip().fileSize().contains(anyExpiry));
    // Progress and failure keep saying it.
    composer->list->interface->OnAttachmentUploadProgressChanged(kept, 40, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return chips[0]->accessibleName().contains(QStringLiteral("40%")); }, 2000));
    EXPECT_TRUE(chips[0]->accessibleName().endsWith(expires));
    window->controller().requestClose();
}

// With keys only: Tab goes from the address fields through the subject,
// the body, Send, the attachment buttons and the formatting bar and back,
// each stop named; Escape and Ctrl+W close an unchanged window.
TEST_F(ComposeWindowTest, TabReachesEveryCommandAndKeysClose) {
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->header()->subjectTextField()->setFocus();
    QList<QWidget*> seen;
    for (int i = 0; i < 40; ++i) {
        QWidget* focused = window->focusWidget();
        ASSERT_TRUE(focused);
        // A stop inside the web view or a token field counts as that.
        QWidget* stop = focused;
        for (QWidget* w = focused; w && w != window; w = w->parentWidget()) {
            if (w == window->editor()->composeWebView() || qobject_cast<MTTokenField*>(w)) stop = w;
        }
        if (!seen.contains(stop)) seen << stop;
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_TRUE(seen.contains(window->editor()->composeWebView()));
    EXPECT_TRUE(seen.contains(window->sendButton()));
    EXPECT_TRUE(seen.contains(window->header()->addAttachmentButton()));
    EXPECT_TRUE(seen.contains(window->header()->toTokenField()));
    EXPECT_TRUE(seen.contains(window->toolbar()->findChild<QToolButton*>(QStringLiteral("bold"))));
    EXPECT_TRUE(seen.contains(window->toolbar()->findChild<QToolButton*>(QStringLiteral("font"))));
    for (QWidget* stop : seen) EXPECT_FALSE(stop->accessibleName().isEmpty()) << stop->metaObject()->className();
    // Shift+Tab from Send goes back into the body.
    window->sendButton()->setFocus();
    QTest::keyClick(window->sendButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(window->editor()->composeWebView()->isAncestorOf(window->focusWidget()) ||
                window->focusWidget() == window->editor()->composeWebView());

    QTest::keyClick(window->header()->subjectTextField(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 3000)) << "Escape left the window open";

    QPointer<ComposeWindow> second = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(QTest::qWaitForWindowActive(second));
    QTest::keyClick(second->header()->subjectTextField(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.isNull(); }, 3000)) << "Ctrl+W left the window open";
}

// A picture copied in the reader is read with the account whose mail the
// reader showed, with two accounts signed in; an address none of them has
// reads nothing (and the picture is then said to be missing).
TEST(ComposeCopiedPictures, AreReadWithTheAccountOfTheCopiedMail) {
    auto first = std::make_shared<wan::MutableAccount>();
    first->setEmail("ann@quenrak.test");
    auto second = std::make_shared<wan::MutableAccount>();
    second->setEmail("bea@other.test");
    const std::function<std::shared_ptr<wan::Account>()> firstAccount = [&] { return first; };
    const std::function<std::shared_ptr<wan::Account>(const QString&)> signedIn =
        [&](const QString& address) -> std::shared_ptr<wan::Account> {
        if (address.compare(QStringLiteral("bea@other.test"), Qt::CaseInsensitive) == 0) return second;
        if (address.compare(QStringLiteral("ann@quenrak.test"), Qt::CaseInsensitive) == 0) return first;
        return nullptr;
    };
    struct Case {
        const char* copied;
        std::shared_ptr<wan::MutableAccount> expected;
    };
    for (const Case& c : std::vector<Case>{{"bea@other.test", second},
                                           {"BEA@other.test", second},
                                           {"ann@quenrak.test", first},
                                           {"", first},
                                           {"zoe@gone.test", nullptr}}) {
        EXPECT_EQ(accountOfCopiedMail(QString::fromLatin1(c.copied), signedIn, firstAccount), c.expected) << c.copied;
    }
    // Without the program's list of accounts the first one still serves its own mail.
    EXPECT_EQ(accountOfCopiedMail(QStringLiteral("ann@quenrak.test"), {}, firstAccount), first);
    EXPECT_EQ(accountOfCopiedMail(QStringLiteral("bea@other.test"), {}, firstAccount), nullptr);

    // The reader's copy names both the mail and its account.
    QMimeData data;
    data.setData(QStringLiteral("application/x-quenrak-mail-account"), QByteArray("bea@other.test"));
    data.setData(QStringLiteral("application/x-quenrak-mail-id"), QByteArray("m-1"));
    EXPECT_EQ(PasteHandler::copiedMailAccount(&data), QStringLiteral("bea@other.test"));
    EXPECT_EQ(PasteHandler::copiedMailId(&data), QStringLiteral("m-1"));
}

// The editor page's directory hooks answer from the account's company
// directory: its department map and its numbers of groups and accounts.
class FakeDirectory final : public zorvel_gen::CompanyContactQuery {
public:
    void GetDepartmentMap(const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override {
        callback->call(R"({"d1": {"name": "Sales"}})");
    }
    void GetAccountNum(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback) override { callback->call(42); }
    void GetMailGroupNum(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback) override { callback->call(3); }
};

TEST_F(ComposeWindowTest, ThePagesDirectoryHooksAnswerFromTheCompanyDirectory) {
    auto directory = std::make_shared<FakeDirectory>();
    ComposeProgram program = composeProgram();
    program.companyDirectory = [directory](const std::shared_ptr<wan::Account>& account) {
        return account ? WANCompanyContactQuery::fromCore(directory) : nullptr;
    };
    setComposeProgram(program);
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    ComposeEditorClient& client = window->editor()->client();
    ASSERT_TRUE(client.departmentMap && client.mailGroupNumber && client.accountNumber);
    QString map;
    qint64 groups = -1, accounts = -1;
    client.departmentMap([&](const QString& text) { map = text; });
    client.mailGroupNumber([&](qint64 n) { groups = n; });
    client.accountNumber([&](qint64 n) { accounts = n; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !map.isEmpty() && groups >= 0 && accounts >= 0; }, 2000));
    EXPECT_EQ(map, QStringLiteral(R"({"d1": {"name": "Sales"}})"));
    EXPECT_EQ(groups, 3);
    EXPECT_EQ(accounts, 42);
    window->controller().requestClose();
}

// The account's web-compose object, as the page's "AppInterceptor" sees
// it: the requests it was asked, each answered with `answer`.
class FakeWebCompose final : public zorvel_gen::WebCompose {
public:
    struct Request {
        std::string module, method, data;
    };
    void AddDelegate(const std::shared_ptr<zorvel_gen::WebComposeDelegate>&) override {}
    std::shared_ptr<zorvel_gen::AttachmentsUI> attachmentManager() override { return nullptr; }
    std::shared_ptr<zorvel_gen::AttachmentsUI> signatureAttachmentManager() override { return nullptr; }
    bool isSignatureEditing() override { return false; }
    void setSignatureEditing(bool) override {}
    std::map<std::string, std::string> GetUserProfile() override { return {{"email", "demo@quenrak.test"}}; }
    void AjaxRequest(const std::string& module, const std::string& method, const std::string& data,
                     const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override {
        requests.push_back({module, method, data});
        if (callback) callback->call(answer);
    }
    std::vector<Request> requests;
    std::string answer;
};

// "@" and a person's first letters in the body ask the service's recipient
// search through "AppInterceptor"; Return takes the offered person as a
// mention, which the page then hands over as a mentioned person.
TEST_F(ComposeWindowTest, AnAtMentionWrittenInTheBodyIsOfferedFromTheRecipientSearchAndHandedOver) {
    auto web = std::make_shared<FakeWebCompose>();
    web->answer = R"({"resultCode": "success", "dataList": [
        {"email": "bob@quenrak.test", "name": "Bob"},
        {"email": "li.wei@partner.example", "name": "Li Wei"}]})";
    ComposeProgram program = composeProgram();
    program.webCompose = [web](const std::shared_ptr<wan::Account>& account) {
        return account ? WANWebCompose::fromCore(web) : nullptr;
    };
    setComposeProgram(program);
    composer->onAddInterface = [](zorvel_gen::MailComposerInterface& ui) {
        ui.onLoadBody(std::make_shared<FakeBody>(""));
    };
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->editor()->bridgeHost().boundObject(QStringLiteral("AppInterceptor")));
    QWebEnginePage& page = *window->editor()->page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->editor()->jsEditor().isEditorLoaded(); }, 20000));
    ASSERT_TRUE(quenrak::test::waitForScript(page, QStringLiteral("!!window.processAtContent && !!window.AppInterceptor")));

    quenrak::test::evaluate(page, QStringLiteral(
        "var editor = document.getElementById('editor');"
        "var area = document.getElementById('defaultArea') || editor;"
        "editor.focus(); area.textContent = 'Hi @li';"
        "var r = document.createRange(); r.setStart(area.firstChild, 6); r.collapse(true);"
        "var s = getSelection(); s.removeAllRanges(); s.addRange(r);"
        "editor.dispatchEvent(new InputEvent('input', {inputType: 'insertText', bubbles: true})); 1"));
    ASSERT_TRUE(quenrak::test::waitForScript(page, QStringLiteral(
        "document.querySelectorAll('#atMentionList li').length === 1 && "
        "document.getElementById('atMentionList').style.display === 'block'")))
        << "no offer for @li";
    // Escape closes the offer, not the window; typing on offers it again.
    QTest::keyClick(window->editor()->composeWebView(), Qt::Key_Escape);
    ASSERT_TRUE(quenrak::test::waitForScript(page, QStringLiteral(
        "document.getElementById('atMentionList').style.display === 'none'")));
    QTest::qWait(300);
    ASSERT_TRUE(window) << "Escape closed the window instead of the offer";
    EXPECT_TRUE(window->isVisible());
    quenrak::test::evaluate(page, QStringLiteral(
        "var area = document.getElementById('defaultArea') || document.getElementById('editor');"
        "area.textContent = 'Hi @li';"
        "var r = document.createRange(); r.setStart(area.firstChild, 6); r.collapse(true);"
        "var s = getSelection(); s.removeAllRanges(); s.addRange(r);"
        "document.getElementById('editor').dispatchEvent(new InputEvent('input', {inputType: 'insertText', bubbles: true})); 1"));
    ASSERT_TRUE(quenrak::test::waitForScript(page, QStringLiteral(
        "document.getElementById('atMentionList').style.display === 'block'")));
    ASSERT_FALSE(web->requests.empty());
    EXPECT_EQ(web->requests.back().module, "recipient");
    EXPECT_EQ(web->requests.back().method, "getRecipientResolveData");
    EXPECT_NE(web->requests.back().data.find(R"("keyword":"li")"), std::string::npos) << web->requests.back().data;

    quenrak::test::evaluate(page, QStringLiteral(
        "document.getElementById('editor').dispatchEvent("
        "new KeyboardEvent('keydown', {key: 'Enter', bubbles: true, cancelable: true})); 1"));
    ASSERT_TRUE(quenrak::test::waitForScript(page, QStringLiteral(
        "!!document.querySelector('.at-mention[data-email=\"li.wei@partner.example\"]') && "
        "document.getElementById('atMentionList').style.display === 'none'")));
    EXPECT_EQ(quenrak::test::evaluate(page, QStringLiteral("document.getElementById('editor').textContent"))
                  .toString()
                  .trimmed(),
              QStringLiteral("Hi @Li Wei"));
    quenrak::test::evaluate(page, QStringLiteral("window.processAtContent(); 1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->editor()->client().lastMentions().isEmpty(); }, 3000));
    const QVariantMap person = window->editor()->client().lastMentions().front().toMap();
    EXPECT_EQ(person.value(QStringLiteral("email")).toString(), QStringLiteral("li.wei@partner.example"));
    EXPECT_EQ(person.value(QStringLiteral("displayName")).toString(), QStringLiteral("Li Wei"));

    window->controller().requestClose();
}

// A link the body hands on opens as one in a mail does: here in the
// browser, after the question for a host outside the service.
TEST_F(ComposeWindowTest, LinksFromTheBodyReachTheMailLinkDispatch) {
    QList<QUrl> browsed;
    int asked = 0;
    kvm::MailLinkHooks hooks;
    hooks.openInBrowser = [&](const QUrl& url) { browsed << url; };
    hooks.confirmUntrusted = [&](const kvm::UntrustedLinkQuestion&) {
        ++asked;
        return true;
    };
    kvm::setMailLinkHooks(hooks);
    QPointer<ComposeWindow> window = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->editor()->delegate());
    EXPECT_TRUE(window->editor()->delegate()->dispatchLink(QUrl(QStringLiteral("https://example.test/doc"))));
    EXPECT_EQ(browsed, QList<QUrl>{QUrl(QStringLiteral("https://example.test/doc"))});
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(window->editor()->delegate()->dispatchLink(QUrl(QStringLiteral("ftp://example.test/x"))));
    window->controller().requestClose();
    kvm::setMailLinkHooks({});
}

}  // namespace
}  // namespace compose::test

namespace compose::test {
namespace {

// A reply's body as the presenter hands it over: the quote and the
// signature, nothing of the user's.
class ReplyBody final : public zorvel_gen::MailBodyContent {
public:
    std::string body() override { return {}; }
    std::string quotedBody() override { return "<p>Release 4.2 ready.</p>"; }
    std::string quotedBodyHeader() override { return "<p>Amara wrote:</p>"; }
    std::string signature() override { return "<p>from the desk</p>"; }
    bool isDraft() override { return false; }
    bool isFullBody() override { return false; }
    bool isQuotedBodyLoading() override { return false; }
};

// Escape pressed as soon as a reply shows, before its page has taken the
// measure of what it loaded, closes the untouched reply without asking; a
// letter typed in that moment still makes it ask. The page's measure is
// held back here (the interface clock stands still), so that both presses
// fall before it.
TEST_F(ComposeWindowTest, AReplyClosedBeforeItsPageSettledAsksOnlyWhenTypedIn) {
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    composer->onAddInterface = [](zorvel_gen::MailComposerInterface& ui) {
        ui.onLoadBody(std::make_shared<ReplyBody>());
        ui.onLoadSubject("Re: Release 4.2 ready");
    };
    const auto sheetOf = [](const QPointer<ComposeWindow>& window) {
        return window ? qobject_cast<QMessageBox*>(window->prompts().currentSheet()) : nullptr;
    };
    const auto finish = [&](const QPointer<ComposeWindow>& window) {
        for (int i = 0; i < 50 && window; ++i) {
            clock->advance(100);
            QTest::qWait(20);
        }
    };

    QPointer<ComposeWindow> untouched = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(QTest::qWaitForWindowActive(untouched));
    QTest::keyClick(untouched, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheetOf(untouched) || composer->has("discard"); }, 20000));
    EXPECT_EQ(sheetOf(untouched), nullptr) << "the untouched reply asked whether to save it";
    EXPECT_TRUE(composer->has("discard"));
    if (QMessageBox* sheet = sheetOf(untouched)) {
        for (QAbstractButton* b : sheet->buttons())
            if (b->text() == kvm::localized(QStringLiteral("mail.compose.save.alert.discard"))) b->click();
    }
    finish(untouched);

    composer->log.clear();
    QPointer<ComposeWindow> typed = ComposeWindow::open(ComposeSource::defaultSource());
    ASSERT_TRUE(QTest::qWaitForWindowActive(typed));
    QWebEnginePage& page = *typed->editor()->page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed->editor()->jsEditor().isEditorLoaded(); }, 20000));
    ASSERT_TRUE(quenrak::test::waitForScript(page, QStringLiteral("!!document.getElementById('editor')")));
    quenrak::test::evaluate(page, QStringLiteral(
        "var editor = document.getElementById('editor'); editor.focus();"
        "document.execCommand('insertText', false, 'x'); 1"));
    QTest::keyClick(typed, Qt::Key_Escape);
    QMessageBox* asked = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (asked = sheetOf(typed)) || composer->has("discard"); }, 20000));
    ASSERT_TRUE(asked) << "a reply with a typed letter closed without asking";
    for (QAbstractButton* b : asked->buttons())
        if (b->text() == kvm::localized(QStringLiteral("mail.compose.save.alert.discard"))) b->click();
    finish(typed);
    kvm::setUiClock(nullptr);
}

}  // namespace
}  // namespace compose::test
