// The login window: three scenes in a stack (the account, the password and
// the web sign-in), driving the core's login presenter. The presenter's
// notices may come on any thread; they are queued to the window's thread
// and dropped once the window is gone. On success `loginSucceeded` carries
// the account; failures other than a cancelled OAuth sign-in show an alert.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QUrl>
#include <QSettings>
#include <QStackedWidget>
#include <QWidget>
#include <functional>
#include <memory>

#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/kvm_fields.h"
#include "UI/Components/Common/kvm_spinner_view.h"
#include "UI/Login/kvm_login_web_page.h"
#include "presenters/zorvel_gen/login_ui.h"

class WANLoginUI;
class KVMLoginScene1;
class KVMLoginScene2;
class KVMLoginScene3;

class KVMLoginWindowController : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        // The presenter over the given screen object (the core's, in the
        // program; a fake in tests), reached through its bridge.
        std::function<std::shared_ptr<WANLoginUI>(const std::shared_ptr<zorvel_gen::LoginInterface>&)>
            createPresenter;
        // The login method of an address (3: OAuth).
        std::function<int(const QString& email)> loginMethod;
        // Tells the core of the server environment (0 release, 1 test, 2
        // pre-release).
        std::function<void(int environment)> switchEnvironment;
        // Where the chosen environment is kept ("KVMLoginEnvironmentKey").
        std::shared_ptr<QSettings> store;
        // The environment a new window starts in.
        int environment = 0;
        // The web step's page (none: the step cannot show the page).
        KVMLoginWebPage::Maker webPage;
        // The service's single-sign-on base (its forgotten-password page is
        // under it) and its sign-up page; a link with no address is not
        // offered.
        QString serviceSsoBase;
        QString signUpUrl;
        // The organisation's mail domain the address field completes a bare
        // name with (none: no completion).
        QString completionDomain;
        // Opens a page in the desktop's browser (none: QDesktopServices).
        std::function<void(const QUrl&)> openUrl;
    };
    static constexpr int kOAuthMethod = 3;

    explicit KVMLoginWindowController(Hooks hooks, QWidget* parent = nullptr);
    ~KVMLoginWindowController() override;

    // The white panel holding the scenes and the links, with its shadow.
    QWidget* mainView() const { return mainView_; }
    KVMLoginScene1* scene1() const { return scene1_; }
    KVMLoginScene2* scene2() const { return scene2_; }
    KVMLoginScene3* scene3() const { return scene3_; }
    QWidget* currentScene() const;
    int environment() const { return environment_; }
    void setLoginEnvironment(int environment);
    // The alerts shown so far (their texts), for the screen's callers.
    const QStringList& alerts() const { return alerts_; }
    // True while an OAuth challenge waits for the page's answer.
    bool oauthPending() const { return static_cast<bool>(oauthHandler_); }

    // What the scenes ask of the window.
    void doLocate(const QString& text);
    void userNameChanged(const QString& name);
    void doLogin(const QString& password, const QString& captcha);
    void passwordChanged(const QString& password);
    void updateCaptcha();
    void switchAccount();
    void doLoginWithToken(const QString& token);
    void doLoginWithAuthCode(const QString& code);
    void doLoginWithOAuth2Callback(const QString& url);
    void switchOAuthAccount();
    // The "sso" base address of the located account's configuration.
    QString ssoBase() const;
    const Hooks& hooks() const { return hooks_; }
    // The links under the scenes (hidden when they lead nowhere), and the
    // page each opens now: the organisation's password page once an
    // address located as one of its own (type 0), else the service's.
    QPushButton* forgotPasswordButton() const { return forgot_; }
    // The button under the scenes that opens and closes the extension
    // panel below them; the window grows by the panel's height while open.
    static constexpr int kExtensionHeight = 64;
    QPushButton* expandButton() const { return expand_; }
    QWidget* extensionPanel() const { return extension_; }
    bool expanded() const { return expanded_; }
    void extendWindowPressed();
    QPushButton* signUpButton() const { return signUp_; }
    QUrl forgotPasswordUrl() const;
    // Gives the window the size and keeps its centre, moved back onto its
    // screen where it would leave it; animated when asked and visible.
    static constexpr int kResizeMs = 200;
    void updateWindowSize(QSize size, bool animated);
    // The frame of `size` about the centre of `from`, moved into `room`
    // where it fits (its top-left edge kept inside where it does not).
    static QRect centredFrame(const QRect& from, QSize size, const QRect& room);
    // What the address field offers for a typed text: none for an address,
    // else the name at the organisation's domain.
    QStringList completionsFor(const QString& text) const;

signals:
    void loginSucceeded(const std::shared_ptr<wan::Account>& account);
    void loginFailed(qint64 code, const QString& message);

private:
    class Screen;
    friend class Screen;
    void presentScene(QWidget* scene);
    void onFormValid(bool accountValid, bool passwordValid);
    void onLocateSuccess(int type);
    void onLocateFailure(qint64 code, const QString& message);
    void onLoginSuccess(const std::shared_ptr<wan::Account>& account);
    void onLoginFailure(qint64 code, const QString& message);
    void onCaptcha(const QByteArray& image);
    void showAlert(qint64 code, const QString& message);

    Hooks hooks_;
    std::shared_ptr<Screen> screen_;
    std::shared_ptr<WANLoginUI> presenter_;
    QWidget* mainView_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    KVMLoginScene1* scene1_ = nullptr;
    KVMLoginScene2* scene2_ = nullptr;
    KVMLoginScene3* scene3_ = nullptr;
    int environment_ = 0;
    int locateType_ = -1;
    QPushButton* forgot_ = nullptr;
    QPushButton* signUp_ = nullptr;
    QPushButton* expand_ = nullptr;
    QWidget* extension_ = nullptr;
    bool expanded_ = false;
    std::function<void(const QString&)> oauthHandler_;
    QStringList alerts_;
};

// The account step: the address and a continue button. The field's
// placeholder clears while the field has the focus and comes back when its
// editing ends.
class KVMLoginScene1 : public QWidget, public KVMTextFieldDelegate {
    Q_OBJECT

public:
    explicit KVMLoginScene1(KVMLoginWindowController* window);
    QLabel* welcomeLabel() const { return welcome_; }
    QLineEdit* userNameField() const { return field_; }
    KVMButton1* continueButton() const { return button_; }
    KVMSpinnerView* loadingIndicator() const { return loading_; }
    // The typed address without surrounding white space.
    QString email() const { return field_->text().trimmed(); }
    void setFormEnable(bool enabled);
    void showLoading();
    void hideLoading();
    void prepareForReuse();
    // Nothing: the step takes no keyboard of its own when it is shown.
    void didPresent() {}
    // Whether the completion list is shown.
    bool completionShown() const;
    void textFieldHasFocus(KVMTextField* field, bool focus) override;

protected:
    // Tab: on to the continue button after a whole address, else the
    // completion list; Return with the form not yet valid: the list too.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void complete();

    KVMLoginWindowController* window_;
    QLabel* welcome_;
    QLineEdit* field_;
    KVMButton1* button_;
    KVMSpinnerView* loading_;
    QStringListModel* completions_;
    bool formEnable_ = false;
};

// The password step: the located account, the password, a captcha row
// shown once the service sends a captcha, and the way back. A field's
// placeholder clears while it has the focus and comes back when its editing
// ends.
class KVMLoginScene2 : public QWidget, public KVMTextFieldDelegate {
    Q_OBJECT

public:
    explicit KVMLoginScene2(KVMLoginWindowController* window);
    QLabel* avatarImageView() const { return avatar_; }
    QLabel* userNameLabel() const { return nick_; }
    QLabel* userEmailLabel() const { return email_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* captchaField() const { return captcha_; }
    QWidget* captchaRow() const { return captchaRow_; }
    QPushButton* captchaButton() const { return captchaImage_; }
    QPushButton* refreshCaptchaButton() const { return refreshCaptcha_; }
    QWidget* lineView() const { return line_; }
    KVMButton* loginButton() const { return button_; }
    QPushButton* switchButton() const { return switch_; }
    KVMSpinnerView* loadingIndicator() const { return loading_; }
    void setAccount(const QString& email, const QString& nickName);
    QString nickName() const { return nick_->text(); }
    void setFormEnable(bool enabled);
    void showLoading();
    void hideLoading();
    void showCaptcha(const QByteArray& image);
    void prepareForReuse();
    void didPresent() { password_->setFocus(); }
    void doLogin();
    void textFieldHasFocus(KVMTextField* field, bool focus) override;

private:
    KVMLoginWindowController* window_;
    QLabel* avatar_;
    QLabel* nick_;
    QLabel* email_;
    QLineEdit* password_;
    QWidget* captchaRow_;
    QLineEdit* captcha_;
    QPushButton* captchaImage_;
    QPushButton* refreshCaptcha_;
    KVMButton* button_;
    QWidget* line_;
    QPushButton* switch_;
    KVMSpinnerView* loading_;
    bool formEnable_ = false;
};

// The web sign-in step: the provider's page (from the window's page
// maker; without one a note says the page cannot be shown), a spinner
// while a page loads or a sign-in runs, and the way back, which cancels a
// waiting OAuth sign-in.
class KVMLoginScene3 : public QWidget {
    Q_OBJECT

public:
    explicit KVMLoginScene3(KVMLoginWindowController* window);
    ~KVMLoginScene3() override;
    enum class Kind { SingleSignOn, TwoFactor, OAuth };
    void loadLoginPage(const QString& email);
    void loadTwoFactorVerifyPage(const QString& baseUrl, const QString& email);
    void loadOAuth2Page(const QString& url, const QString& email);
    Kind kind() const { return kind_; }
    QString pageUrl() const { return url_; }
    QString email() const { return email_; }
    QPushButton* switchButton() const { return switch_; }
    QLabel* titleLabel() const { return title_; }
    KVMSpinnerView* loadingIndicator() const { return loading_; }
    // The page, once a loader has run on a window given a maker.
    KVMLoginWebPage* webPage() const { return page_.get(); }
    bool isLoading() const { return !loading_->isHidden(); }
    void showLoading();
    void hideLoading();
    void prepareForReuse();
    void didPresent() {}

private:
    void startLoading(Kind kind, const QString& email);
    bool ensurePage();

    KVMLoginWindowController* window_;
    QLabel* title_;
    QLabel* note_;
    KVMSpinnerView* loading_;
    QPushButton* switch_;
    std::unique_ptr<KVMLoginWebPage> page_;
    Kind kind_ = Kind::TwoFactor;
    QString url_;
    QString email_;
};
