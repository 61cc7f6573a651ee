// The login window over a fake presenter: the step chosen after a locate,
// the environment kept, the password sent exactly as typed, the hidden
// captcha and the OAuth cancel, which answers the core once and shows no
// alert.
#include <gtest/gtest.h>

#include "bridge/presenters/wan_login_ui.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Login/kvm_login_window_controller.h"
#include "tests/UI/Login/fake_login_presenter.h"
#include "tests/UI/ui_test_app.h"
#include "tests/Infrastructure/Category/ui_test_env.h"
#include "tests/support/capture_logger.h"

namespace {

using quenrak::test::FakeLoginPresenter;
using quenrak::test::RecordingComplete;

// Builds the window from hooks that lead back to the fixture's members, then plays the user
// through the window's widgets and the core through the presenter's `ui`. Plain values such as
// `domain`, `webPage` and `signUp` are copied when makeWindow() runs, so a test sets them first.
// `method` is read at each call and can change while a window lives. The hooks hold `this`, so a
// window must not outlive the fixture; the tests keep it in a local pointer.
class LoginWindowTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the other members and destroyed after them.
    quenrak::test::UiAppFirst app;
    // Must stay above `store`, whose initialiser asks it for a path. Destruction runs the other
    // way, so the fixture lets go of the settings before the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<FakeLoginPresenter> presenter = std::make_shared<FakeLoginPresenter>();
    std::shared_ptr<QSettings> store =
        std::make_shared<QSettings>(dir.filePath(QStringLiteral("ui.ini")), QSettings::IniFormat);
    int method = 0;
    // What the window passed to the switchEnvironment hook, in order, so an extra call shows as an
    // extra entry.
    std::vector<int> environments;

    // Empty unless a test sets it; the window then has no maker for a web page.
    KVMLoginWebPage::Maker webPage;
    QString serviceSso;
    QString signUp;
    QString domain;
    QList<QUrl> opened;

    std::unique_ptr<KVMLoginWindowController> makeWindow(int environment = 0) {
        KVMLoginWindowController::Hooks hooks;
        hooks.createPresenter = [this](const std::shared_ptr<zorvel_gen::LoginInterface>& ui) {
            // Registers the screen before the presenter is wrapped, so `ui` is set by the time the
            // hook returns. The hook uses the member as it stands at that moment: a test that
            // wants a new presenter replaces it before makeWindow().
            presenter->AddInterface(ui);
            return WANLoginUI::fromCore(presenter);
        };
        hooks.loginMethod = [this](const QString&) { return method; };
        hooks.switchEnvironment = [this](int value) { environments.push_back(value); };
        hooks.store = store;
        hooks.environment = environment;
        hooks.webPage = webPage;
        hooks.serviceSsoBase = serviceSso;
        hooks.signUpUrl = signUp;
        hooks.completionDomain = domain;
        hooks.openUrl = [this](const QUrl& url) { opened << url; };
        return std::make_unique<KVMLoginWindowController>(hooks);
    }
    // Handles the events already pending and returns. Tests run it after a notice, so that work
    // the window put on the event loop is done before they check.
    static void drain() { QCoreApplication::processEvents(); }
    // Types the address, lets the presenter enable the form, continues
    // and answers the locate with `type`.
    void locate(KVMLoginWindowController& window, const QString& address, zorvel_gen::MailAccountType type) {
        window.scene1()->userNameField()->setText(address);
        // click() does nothing on a disabled button, so the valid state has to arrive and be
        // drained before the button is pressed.
        presenter->ui->OnFormValidStateUpdate(true, false);
        drain();
        window.scene1()->continueButton()->click();
        // The fake's DoLocate only records, so the answer has to be given here, after the click
        // that asked for it.
        presenter->ui->OnLocateSuccess(type);
        drain();
    }
};

// The rows show the order of the decision. Method 3 gives the web step even for type 1. With
// method 0, type 1 gives the password step, while type 0 depends on the environment: 1 gives the
// password step, 0 and 2 the web step.
TEST_F(LoginWindowTest, TheLocatedTypeAndMethodChooseTheStep) {
    struct Case {
        int method;
        int type;
        int environment;
        int scene;  // 2 password, 3 web
    };
    const Case cases[] = {{3, 1, 0, 3}, {0, 1, 0, 2}, {0, 0, 1, 2}, {0, 0, 0, 3}, {0, 0, 2, 3}};
    for (const Case& c : cases) {
        // A new presenter for each row, so front() is this row's locate and `ui` belongs to this
        // row's window.
        presenter = std::make_shared<FakeLoginPresenter>();
        method = c.method;
        auto window = makeWindow(c.environment);
        locate(*window, QStringLiteral(" ann@corp.example "), static_cast<zorvel_gen::MailAccountType>(c.type));
        // The two scenes have different pointer types, so one side is cast to give the conditional
        // a common type.
        QWidget* expected = c.scene == 2 ? static_cast<QWidget*>(window->scene2()) : window->scene3();
        EXPECT_EQ(window->currentScene(), expected) << c.method << " " << c.type << " " << c.environment;
        // The locate gets the text as typed.
        EXPECT_EQ(presenter->calls.front(), "locate[ ann@corp.example ]");
        // The OAuth request carries the address without its outer spaces, although the locate
        // before it kept them.
        if (c.method == 3) {
            EXPECT_EQ(presenter->calls.back(), "oauth[ann@corp.example]");
        }
    }
}

// The forgotten-password link opens the service's page, and the
// organisation's own once an address located as one of its (type 0), until
// the account is switched; sign-up opens its page; links that lead nowhere
// are not offered.
TEST_F(LoginWindowTest, TheLinksOpenTheirPagesAndOnlyWhenTheyLeadSomewhere) {
    {
        // Made while `serviceSso` and `signUp` are still empty, which is why neither link is
        // offered.
        auto bare = makeWindow();
        EXPECT_TRUE(bare->forgotPasswordButton()->isHidden());
        EXPECT_TRUE(bare->signUpButton()->isHidden());
    }
    // Set before the next makeWindow(), which copies both into the hooks; the window above would
    // not have seen them.
    serviceSso = QStringLiteral("https://sso.quenrak.example/");
    signUp = QStringLiteral("https://join.quenrak.example/?from=quenrak_mac");
    presenter->ssoBase = "https://sso.corp.example";
    auto window = makeWindow();
    EXPECT_FALSE(window->forgotPasswordButton()->isHidden());
    EXPECT_FALSE(window->signUpButton()->isHidden());
    // No address has been located yet, so the link goes to the service's page.
    window->forgotPasswordButton()->click();
    window->signUpButton()->click();
    // Type 1 leaves the link on the service's page although the presenter has an organisation's
    // base to give; type 0 further down changes it.
    locate(*window, QStringLiteral("bob@quenrak.example"), static_cast<zorvel_gen::MailAccountType>(1));
    window->forgotPasswordButton()->click();
    window->switchAccount();
    locate(*window, QStringLiteral("ann@corp.example"), static_cast<zorvel_gen::MailAccountType>(0));
    window->forgotPasswordButton()->click();
    window->switchAccount();
    window->forgotPasswordButton()->click();
    // One base ends in a slash and the other does not, yet both expected addresses have a single
    // slash before their path. The five entries follow the clicks: before a locate, sign-up, after
    // type 1, after type 0, after the switch.
    const QUrl service(QStringLiteral("https://sso.quenrak.example/html/forgetpassword/index.htm?network_env=1"));
    EXPECT_EQ(opened, (QList<QUrl>{service, QUrl(signUp), service,
                                   QUrl(QStringLiteral("https://sso.corp.example/updatePassword.htm")), service}));
}

// The expand button opens the extension panel below the links, growing the
// window by the panel's height, and closes it again: twice is the first size.
TEST_F(LoginWindowTest, TheExpandButtonTogglesTheExtensionPanel) {
    // Installed before the window is made, so the resize moves only when the test advances the
    // clock and the half-way size can be checked without waiting.
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    auto window = makeWindow();
    window->show();
    const QRect first = window->geometry();
    EXPECT_FALSE(window->expanded());
    EXPECT_TRUE(window->extensionPanel()->isHidden());
    EXPECT_FALSE(window->expandButton()->accessibleName().isEmpty());
    // Icons have no comparison of their own, so they are drawn to images, which compare by their
    // pixels.
    const QImage down = window->expandButton()->icon().pixmap(24, 24).toImage();
    window->expandButton()->click();
    EXPECT_TRUE(window->expanded());
    EXPECT_FALSE(window->extensionPanel()->isHidden());
    // The visible window grows in steps about its centre.
    clock->advance(KVMLoginWindowController::kResizeMs / 2);
    // At half the time the height lies strictly between the two ends; a jump straight to the last
    // size would fail the second check.
    EXPECT_GT(window->height(), first.height());
    EXPECT_LT(window->height(), first.height() + KVMLoginWindowController::kExtensionHeight);
    // One and a half durations have now passed in total. The size must stop exactly at the end
    // value and not run on.
    clock->advance(KVMLoginWindowController::kResizeMs);
    EXPECT_EQ(window->size(), QSize(first.width(), first.height() + KVMLoginWindowController::kExtensionHeight));
    EXPECT_NE(window->expandButton()->icon().pixmap(24, 24).toImage(), down) << "the arrow points up";
    window->expandButton()->click();
    // Well past the end of the closing move, so the checks see the settled window: panel hidden,
    // first size, and the same arrow as at the start.
    clock->advance(2 * KVMLoginWindowController::kResizeMs);
    EXPECT_FALSE(window->expanded());
    EXPECT_TRUE(window->extensionPanel()->isHidden());
    EXPECT_EQ(window->size(), first.size());
    EXPECT_EQ(window->expandButton()->icon().pixmap(24, 24).toImage(), down);
    // The clock was set through a free function and not on this window, so it is taken out again
    // before other tests run.
    kvm::setUiClock(nullptr);
}

// A step of another size keeps the window's centre, and keeps the window
// on its screen where the centre would push it over an edge.
TEST_F(LoginWindowTest, AStepOfAnotherSizeKeepsTheWindowsCentre) {
    // Worked rows: 400x560 at (440, 120) has its centre at (640, 400), so 700x700 starts at 640 -
    // 350 = 290 and 400 - 350 = 50. From (880, 240) the centre is (1080, 520), giving (730, 170);
    // that would end at 1430 and 870, past 1280 and 800, so it moves back to (580, 100). A height
    // of 900 cannot fit: 400 - 450 = -50 becomes 0.
    const QRect room(0, 0, 1280, 800);
    const struct {
        QRect from;
        QSize size;
        QRect to;
    } cases[] = {
        {QRect(440, 120, 400, 560), QSize(700, 700), QRect(290, 50, 700, 700)},
        {QRect(290, 50, 700, 700), QSize(400, 560), QRect(440, 120, 400, 560)},
        {QRect(440, 120, 400, 560), QSize(400, 624), QRect(440, 88, 400, 624)},
        // Near an edge: moved back onto the screen.
        {QRect(0, 0, 400, 560), QSize(700, 700), QRect(0, 0, 700, 700)},
        {QRect(880, 240, 400, 560), QSize(700, 700), QRect(580, 100, 700, 700)},
        // Taller than the screen: its top edge stays on it.
        {QRect(440, 120, 400, 560), QSize(400, 900), QRect(440, 0, 400, 900)},
    };
    for (const auto& c : cases) {
        // The frame is worked out by a static function from plain rectangles, so the rows need
        // neither a window nor a real screen of this size.
        EXPECT_EQ(KVMLoginWindowController::centredFrame(c.from, c.size, room), c.to) << c.from.x() << " " << c.size.width();
    }

    // The web step's size, and back, in steps while the window shows.
    auto clock = std::make_shared<kvm::ManualUiClock>();
    kvm::setUiClock(clock);
    auto window = makeWindow();
    // Shown before the locate, because a visible window is what changes its size in steps.
    window->show();
    locate(*window, QStringLiteral("ann@corp.example"), static_cast<zorvel_gen::MailAccountType>(0));
    ASSERT_EQ(window->currentScene(), window->scene3());
    // The scene has already changed but the clock has not moved, so the window still has the
    // account step's size.
    EXPECT_EQ(window->size(), QSize(400, 560));
    clock->advance(KVMLoginWindowController::kResizeMs);
    EXPECT_EQ(window->width(), 700);
    // The way back from the web step runs the same resize in reverse, ending at the size the
    // window started with.
    window->scene3()->switchButton()->click();
    clock->advance(KVMLoginWindowController::kResizeMs);
    EXPECT_EQ(window->size(), QSize(400, 560));
    kvm::setUiClock(nullptr);
}

// Each step as it looks: the welcome line, the fields and buttons in their
// colours, the account's glyph, the captcha's refresh mark, the separator,
// and a named spinner (not a line of text) while the step waits; the panel
// casts its shadow over the extension panel; the waits are logged.
TEST_F(LoginWindowTest, EachStepLooksAsItShould) {
    // Starts before the window is made, so the lines checked at the end are captured from the
    // first step on.
    quenrak::test::ScopedCaptureLogger log;
    // Labels and the separator are checked through their palette. The line edits carry their
    // colour in a style sheet, so those checks look for its text instead.
    const auto colour = [](QWidget* w, QPalette::ColorRole role) { return w->palette().color(role); };
    const KVMUIConfiguration& style = KVMUIConfiguration::shared();
    auto window = makeWindow();
    window->show();
    KVMLoginScene1* one = window->scene1();
    EXPECT_EQ(one->welcomeLabel()->font(), style.r24Font());
    EXPECT_EQ(colour(one->welcomeLabel(), QPalette::WindowText), QColor(0x66, 0x66, 0x66));
    EXPECT_EQ(one->userNameField()->font(), style.r16Font());
    EXPECT_TRUE(one->userNameField()->styleSheet().contains("color: #666666"));
    EXPECT_EQ(one->continueButton()->backgroundColor, QColor(0x36, 0x90, 0xFF));
    // Without a valid form the button has no effect at all; the glow below appears only after the
    // valid notice.
    EXPECT_EQ(one->continueButton()->graphicsEffect(), nullptr);
    EXPECT_TRUE(one->loadingIndicator()->isHidden());
    quenrak::test::saveScreenshot(window->grab().toImage(), "login-account.png");

    // The steps of locate() are written out here because the spinner has to be checked between the
    // click and the core's answer.
    one->userNameField()->setText(QStringLiteral("ann@corp.example"));
    presenter->ui->OnFormValidStateUpdate(true, false);
    drain();
    // The cast gives null both for a missing effect and for one of another kind, so the assertion
    // guards the reads that follow.
    auto* glow = qobject_cast<QGraphicsDropShadowEffect*>(one->continueButton()->graphicsEffect());
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->color(), QColor(0x3A, 0x91, 0xFC, 204));
    EXPECT_EQ(glow->offset(), QPointF(0, 1));
    EXPECT_EQ(glow->blurRadius(), 4);
    one->continueButton()->click();
    EXPECT_FALSE(one->loadingIndicator()->isHidden());
    EXPECT_TRUE(one->loadingIndicator()->isAnimating());
    EXPECT_EQ(one->loadingIndicator()->accessibleName(), kvm::localized(QStringLiteral("login.loading")));
    quenrak::test::saveScreenshot(window->grab().toImage(), "login-account-locating.png");
    // Type 1 with the fixture's default method 0 leads to the password step; the same number
    // appears in the log line checked at the end.
    presenter->ui->OnLocateSuccess(static_cast<zorvel_gen::MailAccountType>(1));
    drain();
    EXPECT_TRUE(one->loadingIndicator()->isHidden());

    KVMLoginScene2* two = window->scene2();
    ASSERT_EQ(window->currentScene(), two);
    EXPECT_FALSE(two->avatarImageView()->pixmap().isNull());
    EXPECT_EQ(two->userNameLabel()->font(), style.r18Font());
    EXPECT_EQ(two->userEmailLabel()->font(), style.r14Font());
    EXPECT_EQ(colour(two->userNameLabel(), QPalette::WindowText), QColor(0x3C, 0x3B, 0x4F));
    EXPECT_TRUE(two->passwordField()->styleSheet().contains("color: #aaaaaa"));
    EXPECT_TRUE(two->captchaField()->styleSheet().contains("color: #aaaaaa"));
    EXPECT_EQ(colour(two->lineView(), QPalette::Window), QColor(0xDA, 0xDC, 0xDF));
    EXPECT_EQ(two->lineView()->height(), 1);
    EXPECT_FALSE(two->refreshCaptchaButton()->icon().isNull());
    EXPECT_FALSE(two->refreshCaptchaButton()->accessibleName().isEmpty());
    // The refresh reaches the presenter as UpdateCaptcha(), recorded as the bare word "captcha".
    two->refreshCaptchaButton()->click();
    EXPECT_EQ(presenter->calls.back(), "captcha");
    QImage captcha(100, 36, QImage::Format_RGB32);
    captcha.fill(Qt::darkCyan);
    // Gives the picture straight to the scene as PNG bytes, without going through the captcha
    // receiver the presenter holds.
    two->showCaptcha(quenrak::test::pngBytes(captcha));
    two->passwordField()->setText(QStringLiteral("secret"));
    // Both flags are true before the login button is pressed; the account step's notice had only
    // the first one set.
    presenter->ui->OnFormValidStateUpdate(true, true);
    drain();
    two->loginButton()->click();
    EXPECT_TRUE(two->loadingIndicator()->isAnimating());
    EXPECT_EQ(two->loadingIndicator()->accessibleName(), kvm::localized(QStringLiteral("login.signing")));
    quenrak::test::saveScreenshot(window->grab().toImage(), "login-password.png");
    // The fake never answers DoLogin, so the wait is ended by hand.
    two->hideLoading();
    EXPECT_TRUE(two->loadingIndicator()->isHidden());

    // The panel's shadow falls on the extension panel below it.
    window->extendWindowPressed();
    QCoreApplication::processEvents();
    const QImage expanded = window->grab().toImage();
    quenrak::test::saveScreenshot(expanded, "login-expanded.png");
    // bottom() is the panel's last row of pixels, so adding 2 gives the second row beneath it,
    // where the shadow falls.
    const int below = window->mainView()->geometry().bottom() + 2;
    const QColor under = expanded.pixelColor(window->width() / 2, below);
    // Four pixels above the window's lower edge, away from the shadow, as the brightness to
    // compare with. value() is the brightness part of the colour, so a shadowed pixel must have
    // the smaller one.
    const QColor panel = expanded.pixelColor(window->width() / 2, window->height() - 4);
    EXPECT_LT(under.value(), panel.value());

    // Flushed before the lines are read, so that a late line is not missed.
    quenrak::test::CaptureLogger::flush();
    QStringList lines;
    for (const auto& line : log->lines()) lines << QString::fromStdString(line.message);
    EXPECT_TRUE(lines.contains(QStringLiteral("loading ....")));
    // contains() on a list compares whole entries, so the wording and spelling have to match the
    // logged line exactly.
    EXPECT_TRUE(lines.contains(QStringLiteral("locate sucess with 1")));
}

// A bare name is completed at the organisation's domain; an address, or no
// domain set, is offered nothing.
TEST_F(LoginWindowTest, ABareNameIsCompletedAtTheOrganisationsDomain) {
    domain = QStringLiteral("quenrak-corp.example");
    auto window = makeWindow();
    // The outer spaces are dropped before the domain is added: " ann " gives
    // "ann@quenrak-corp.example".
    EXPECT_EQ(window->completionsFor(QStringLiteral(" ann ")), QStringList{QStringLiteral("ann@quenrak-corp.example")});
    EXPECT_TRUE(window->completionsFor(QStringLiteral("ann@x.example")).isEmpty());
    EXPECT_TRUE(window->completionsFor(QString()).isEmpty());
    QLineEdit* field = window->scene1()->userNameField();
    ASSERT_NE(field->completer(), nullptr);
    field->setFocus();
    // Typed key by key, because a line edit's completer follows the user's edits and not
    // setText().
    QTest::keyClicks(field, QStringLiteral("bob"));
    EXPECT_EQ(field->completer()->model()->rowCount(), 1);
    EXPECT_EQ(field->completer()->model()->index(0, 0).data().toString(), QStringLiteral("bob@quenrak-corp.example"));
    // Only the next window sees this change; `window` keeps the domain copied when it was made.
    domain.clear();
    auto plain = makeWindow();
    EXPECT_TRUE(plain->completionsFor(QStringLiteral("ann")).isEmpty());
}

// Tab after a bare name and Return before the form is valid offer the
// completion instead of moving on or locating; Tab after a whole address
// goes on to the continue button.
TEST_F(LoginWindowTest, TabAndReturnInTheAddressFieldOfferTheCompletion) {
    domain = QStringLiteral("quenrak-corp.example");
    auto window = makeWindow();
    window->show();
    // The keys and the focus checks need a window that is really on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    KVMLoginScene1* scene = window->scene1();
    QLineEdit* field = scene->userNameField();
    field->setFocus();
    // setText() does not count as typing for the line edit's completer, so the popup is checked as
    // the result of the Tab key.
    field->setText(QStringLiteral("bob"));
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(scene->completionShown());
    EXPECT_EQ(window->focusWidget(), field);
    // Closed again so that the next check sees a popup opened by Return and not the one left from
    // Tab.
    field->completer()->popup()->hide();

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(scene->completionShown());
    // rfind() with position 0 can match only at the start, so npos means that the entry does not
    // begin with "locate".
    for (const std::string& call : presenter->calls) EXPECT_EQ(call.rfind("locate", 0), std::string::npos) << call;
    field->completer()->popup()->hide();

    field->setText(QStringLiteral("bob@quenrak-corp.example"));
    // The valid notice enables the continue button; Tab skips a disabled widget, so the focus
    // could not reach it otherwise.
    presenter->ui->OnFormValidStateUpdate(true, false);
    drain();
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_FALSE(scene->completionShown());
    EXPECT_EQ(window->focusWidget(), scene->continueButton());
}

// A field's placeholder clears while the field has the focus and comes back
// when its editing ends: the address, then the password and the captcha.
TEST_F(LoginWindowTest, APlaceholderClearsWhileItsFieldHasTheFocus) {
    auto window = makeWindow();
    window->show();
    // Waits for the window to be active and not merely exposed, since a field in an inactive
    // window does not get the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* address = window->scene1()->userNameField();
    const QString addressHint = kvm::localized(QStringLiteral("login.placeholder.username"));
    // Starts from a field without the focus, whichever widget got it when the window was shown.
    address->clearFocus();
    drain();
    EXPECT_EQ(address->placeholderText(), addressHint);
    address->setFocus(Qt::TabFocusReason);
    drain();
    EXPECT_TRUE(address->placeholderText().isEmpty());
    // No valid notice has been sent at this point, and a disabled button cannot take the focus, so
    // it is enabled by hand.
    window->scene1()->continueButton()->setEnabled(true);
    window->scene1()->continueButton()->setFocus(Qt::TabFocusReason);
    drain();
    EXPECT_EQ(address->placeholderText(), addressHint);

    locate(*window, QStringLiteral("bob"), static_cast<zorvel_gen::MailAccountType>(1));
    ASSERT_EQ(window->currentScene(), window->scene2());
    // Brings up the captcha row first: a field in a hidden row could not take the focus.
    presenter->captcha->call("iVBORw0KGgo=", nullptr);
    drain();
    KVMLoginScene2* scene = window->scene2();
    const QString passwordHint = kvm::localized(QStringLiteral("login.placeholder.password"));
    const QString captchaHint = kvm::localized(QStringLiteral("login.placeholder.captcha"));
    scene->passwordField()->setFocus(Qt::TabFocusReason);
    drain();
    EXPECT_TRUE(scene->passwordField()->placeholderText().isEmpty());
    EXPECT_EQ(scene->captchaField()->placeholderText(), captchaHint);
    scene->captchaField()->setFocus(Qt::TabFocusReason);
    drain();
    EXPECT_EQ(scene->passwordField()->placeholderText(), passwordHint);
    EXPECT_TRUE(scene->captchaField()->placeholderText().isEmpty());
    // Going back to the password shows that the captcha's hint returns as well, and not just the
    // hint of the field that was left first.
    scene->passwordField()->setFocus(Qt::BacktabFocusReason);
    drain();
    EXPECT_EQ(scene->captchaField()->placeholderText(), captchaHint);
}

TEST_F(LoginWindowTest, ANewWindowKeepsItsStartingEnvironment) {
    auto window = makeWindow(1);
    EXPECT_EQ(store->value(QStringLiteral("KVMLoginEnvironmentKey")).toInt(), 1);
    // Exactly one entry: the starting environment is passed to the hook once, besides being stored
    // and kept by the window.
    EXPECT_EQ(environments, std::vector<int>{1});
    EXPECT_EQ(window->environment(), 1);
}

TEST_F(LoginWindowTest, ThePasswordIsSentAsTypedAndAHiddenCaptchaIsNot) {
    auto window = makeWindow();
    locate(*window, QStringLiteral("bob"), static_cast<zorvel_gen::MailAccountType>(1));
    ASSERT_EQ(window->currentScene(), window->scene2());
    // A bare name without a domain serves as the nickname unchanged.
    EXPECT_EQ(window->scene2()->nickName(), QStringLiteral("bob"));
    // Fills the field while its row is still hidden; this text must not reach the core.
    window->scene2()->captchaField()->setText(QStringLiteral("old"));
    window->scene2()->passwordField()->setText(QStringLiteral(" pa ss "));
    presenter->ui->OnFormValidStateUpdate(true, true);
    drain();
    window->scene2()->loginButton()->click();
    // The spaces in and around the password survive, and "old" is missing: the captcha's place
    // between the bars is empty.
    EXPECT_EQ(presenter->calls.back(), "login[bob| pa ss ||1]");

    // Once a captcha arrives its row shows and its text is sent, trimmed.
    presenter->captcha->call("iVBO!!R w0KGgo=", nullptr);
    drain();
    ASSERT_FALSE(window->scene2()->captchaRow()->isHidden());
    window->scene2()->captchaField()->setText(QStringLiteral(" 42 "));
    window->scene2()->loginButton()->click();
    // Only the captcha loses its outer spaces, " 42 " becoming "42"; the password still goes out
    // with its own.
    EXPECT_EQ(presenter->calls.back(), "login[bob| pa ss |42|1]");
}

TEST_F(LoginWindowTest, CancellingOAuthAnswersTheCoreOnceWithoutAnAlert) {
    method = 3;
    auto window = makeWindow();
    locate(*window, QStringLiteral("ann@corp.example"), static_cast<zorvel_gen::MailAccountType>(1));
    // Method 3 made the window ask for an OAuth login, which handed its block to the fake. The
    // assertion stops the test before a null block is called.
    ASSERT_TRUE(presenter->challenge);
    auto complete = std::make_shared<RecordingComplete>();
    zorvel_gen::LoginChallengeInput input;
    input.oauth2Url = "https://idp.example/authorize";
    // Plays the core: the block gets the address to open and the completion that must be answered
    // later. From here the sign-in is pending.
    presenter->challenge->call(input, complete);
    drain();
    ASSERT_TRUE(window->oauthPending());
    EXPECT_EQ(window->scene3()->pageUrl(), QStringLiteral("https://idp.example/authorize"));

    // Leaving the web step while a challenge is pending answers it with the cancel code and an
    // empty result, then returns to the account step.
    window->scene3()->switchButton()->click();
    ASSERT_EQ(complete->outputs.size(), 1u);
    EXPECT_EQ(complete->outputs[0]->errorCode(), 100011);
    EXPECT_EQ(complete->outputs[0]->errorMsg(), "OAuth login, but user cancel.");
    EXPECT_EQ(complete->outputs[0]->resultStr(), "");
    EXPECT_EQ(window->currentScene(), window->scene1());
    // The core then fails the login with the cancel: no alert for it.
    window->doLoginWithOAuth2Callback(QStringLiteral("quenrakclientmacv1://callback?code=1"));
    EXPECT_EQ(complete->outputs.size(), 1u);
    EXPECT_TRUE(window->alerts().isEmpty());
}

TEST_F(LoginWindowTest, FailuresAlertExceptTheSilentCodes) {
    struct CoreError : zorvel_gen::Error {
        int64_t code;
        explicit CoreError(int64_t value) : code(value) {}
        int64_t error_code() override { return code; }
        // A refused binding (300) comes without a text.
        std::string error_msg() override { return code == 300 ? "" : "failed " + std::to_string(code); }
        std::string domain() override { return "login"; }
    };
    auto window = makeWindow();
    // Codes 5 and 100011 raise no alert; 100011 is also the code the OAuth cancel gives. 401 shows
    // the core's own text, and 300, whose text is empty, falls back to a general one.
    for (int64_t code : {5, 100011, 401, 300}) presenter->ui->OnLoginFailure(std::make_shared<CoreError>(code));
    drain();
    // The alerts are compared as a whole list, so a silent code that raised one, or a change of
    // order, fails here.
    EXPECT_EQ(window->alerts(), (QStringList{QStringLiteral("failed 401"), QStringLiteral("Sign-in failed.")}));
}

TEST_F(LoginWindowTest, EveryStepsTextsComeFromTheTablesInEachLanguage) {
    for (const char* language : {"en", "zh-Hans", "zh-Hant"}) {
        SCOPED_TRACE(language);
        // In force before the window is made and until the end of the pass, so texts built at the
        // start and those looked up later use the same language.
        kvm::ScopedUiEnv env(quenrak::test::fixedUiEnv(QDateTime::currentDateTimeUtc(), "UTC", language));
        quenrak::test::ScopedCaptureLogger log;
        presenter = std::make_shared<FakeLoginPresenter>();
        // The pass before left this at 3, which would skip the password step.
        method = 0;
        auto window = makeWindow();
        locate(*window, QStringLiteral("ann@corp.example"), static_cast<zorvel_gen::MailAccountType>(1));
        ASSERT_EQ(window->currentScene(), window->scene2());
        // Goes back to the account step so that the same window can be taken through the web step
        // too.
        window->scene2()->switchButton()->click();
        drain();
        // No web page in this build: the web step says so.
        method = 3;
        // The window now takes the other way without being made again, because its hook reads
        // `method` at each call.
        locate(*window, QStringLiteral("ann@corp.example"), static_cast<zorvel_gen::MailAccountType>(1));
        ASSERT_EQ(window->currentScene(), window->scene3());
        if (QString::fromLatin1(language) != QLatin1String("en")) {
            // The title is compared with the English one only for the other languages, where equal
            // text would mean that it was not translated.
            EXPECT_NE(window->windowTitle(), QStringLiteral("Sign In to Quenrak"));
        }
        quenrak::test::CaptureLogger::flush();
        for (const auto& line : log->lines()) {
            // A line with these words is taken as a sign of a text the tables lack; the message
            // printed on failure names it.
            EXPECT_EQ(line.message.find("Localized string for"), std::string::npos) << line.message;
        }
    }
}

TEST_F(LoginWindowTest, NoticesAfterTheWindowIsGoneAreDropped) {
    auto window = makeWindow();
    // A reference of the test's own, so the notices have an object to arrive at once the window is
    // gone.
    auto screen = presenter->ui;
    window.reset();
    // Copied after the window is destroyed, so whatever its closing asked for is not mistaken for
    // an answer to the notices.
    const auto calls = presenter->calls;
    screen->OnLocateSuccess(static_cast<zorvel_gen::MailAccountType>(1));
    screen->OnLoginFailure(nullptr);
    drain();
    // Nothing asked of the core, and no window or alert made for the notices.
    EXPECT_EQ(presenter->calls, calls);
    // The list includes hidden top-level widgets, so a login window counts even when it is not
    // shown, while a message box counts only if visible.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<KVMLoginWindowController*>(widget)) << "a login window came back";
        EXPECT_FALSE(qobject_cast<QMessageBox*>(widget) && widget->isVisible()) << "an alert was shown";
    }
}

// Stands in for the web engine's page: records the loads and keeps the
// listener, through which a test plays the provider's redirects.
struct FakeWebPage final : KVMLoginWebPage {
    // The view is made as a child of `parent`, which then deletes it under Qt's ownership; the
    // page keeps a plain pointer.
    explicit FakeWebPage(Listener l, QWidget* parent) : listener(std::move(l)), view(new QWidget(parent)) {}
    QWidget* widget() override { return view; }
    void loadLoginPage(const QString& ssoBase, const QString& email) override {
        // Each load is one string that starts with its kind, so a test sees which page was asked
        // for and with which address.
        loads.push_back(QStringLiteral("sso %1 %2").arg(ssoBase, email));
    }
    void loadTwoFactorVerifyPage(const QString& baseUrl, const QString& email) override {
        loads.push_back(QStringLiteral("two-factor %1 %2").arg(baseUrl, email));
    }
    void loadOAuth2Page(const QString& url, const QString& email) override {
        loads.push_back(QStringLiteral("oauth %1 %2").arg(url, email));
    }
    // Tests call its members directly to play what a real page would report, such as a finished
    // load or a found token.
    Listener listener;
    QWidget* view;
    QStringList loads;
};

TEST_F(LoginWindowTest, TheWebStepSignsInWithWhatItsPageFinds) {
    FakeWebPage* page = nullptr;
    // The maker writes to the local `page` through a reference, so that variable is declared
    // before the window. The window side owns the page; the raw pointer is good only while it
    // lives.
    webPage = [&page](KVMLoginWebPage::Listener listener, QWidget* parent) {
        auto made = std::make_unique<FakeWebPage>(std::move(listener), parent);
        page = made.get();
        return made;
    };
    presenter->ssoBase = "https://sso.corp.example";
    auto window = makeWindow();
    // A scene that loaded nothing yet has no sign-in to give up, and no
    // page: the web engine starts only for a web sign-in.
    window->scene3()->switchButton()->click();
    // Checked against an empty list: pressing the way back on an unused web step does not even
    // record a "switch".
    EXPECT_EQ(presenter->calls, std::vector<std::string>{});
    EXPECT_FALSE(page);

    locate(*window, QStringLiteral(" ann@corp.example "), static_cast<zorvel_gen::MailAccountType>(0));
    ASSERT_EQ(window->currentScene(), window->scene3());
    ASSERT_TRUE(page);
    EXPECT_EQ(window->scene3()->webPage(), page);
    // The base comes from the presenter's SSOLoginURL, and the address has lost the spaces it was
    // typed with.
    EXPECT_EQ(page->loads, QStringList{QStringLiteral("sso https://sso.corp.example ann@corp.example")});
    // The page stays hidden, the indicator on, until a page has loaded.
    EXPECT_TRUE(page->view->isHidden());
    EXPECT_TRUE(window->scene3()->isLoading());
    page->listener.loaded();
    EXPECT_FALSE(page->view->isHidden());
    EXPECT_FALSE(window->scene3()->isLoading());

    // The page reports only the token; the window adds the address it located and turns the
    // indicator on again for the wait.
    page->listener.ssoToken(QStringLiteral("abc"));
    EXPECT_EQ(presenter->calls.back(), "token[ann@corp.example|abc]");
    EXPECT_TRUE(window->scene3()->isLoading());
    struct CoreError : zorvel_gen::Error {
        int64_t error_code() override { return 401; }
        std::string error_msg() override { return "no"; }
        std::string domain() override { return "login"; }
    };
    // A failed login ends the wait but leaves the page in use, as the code reported next shows.
    presenter->ui->OnLoginFailure(std::make_shared<CoreError>());
    drain();
    EXPECT_FALSE(window->scene3()->isLoading());

    // The located address is still known after the failure and goes out with the code.
    page->listener.authCode(QStringLiteral("42"));
    EXPECT_EQ(presenter->calls.back(), "code[ann@corp.example|42]");

    // On the two-factor page the way back does nothing.
    window->scene3()->loadTwoFactorVerifyPage(QStringLiteral("https://tf.corp.example"), QStringLiteral("ann@corp.example"));
    const size_t before = presenter->calls.size();
    window->scene3()->switchButton()->click();
    // Comparing the count shows that nothing was asked of the core, and the scene check that the
    // step did not change.
    EXPECT_EQ(presenter->calls.size(), before);
    EXPECT_EQ(window->currentScene(), window->scene3());
}

TEST_F(LoginWindowTest, AnOAuthCallbackFromThePageAnswersTheChallengeOnce) {
    FakeWebPage* page = nullptr;
    webPage = [&page](KVMLoginWebPage::Listener listener, QWidget* parent) {
        auto made = std::make_unique<FakeWebPage>(std::move(listener), parent);
        page = made.get();
        return made;
    };
    method = 3;
    auto window = makeWindow();
    locate(*window, QStringLiteral("ann@corp.example"), static_cast<zorvel_gen::MailAccountType>(1));
    auto complete = std::make_shared<RecordingComplete>();
    zorvel_gen::LoginChallengeInput input;
    input.oauth2Url = "https://idp.example/authorize";
    presenter->challenge->call(input, complete);
    drain();
    // A single entry: the locate alone loaded nothing, and the page waited for the address the
    // challenge brought.
    EXPECT_EQ(page->loads, QStringList{QStringLiteral("oauth https://idp.example/authorize ann@corp.example")});
    // The first callback settles the challenge and its whole address becomes the result, with
    // error code 0. The second, with auth_code=2, finds it settled and is dropped.
    page->listener.oauthCallback(QStringLiteral("quenrakclientmacv1://callback?auth_code=1"));
    page->listener.oauthCallback(QStringLiteral("quenrakclientmacv1://callback?auth_code=2"));
    ASSERT_EQ(complete->outputs.size(), 1u);
    EXPECT_EQ(complete->outputs[0]->resultStr(), "quenrakclientmacv1://callback?auth_code=1");
    EXPECT_EQ(complete->outputs[0]->errorCode(), 0);
}

}  // namespace
