#include "UI/Login/kvm_login_window_controller.h"

#include <QAbstractItemView>
#include <QKeyEvent>

#include "Infrastructure/Category/nsstring_wanex.h"

#include <QCompleter>
#include <QDesktopServices>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QScreen>
#include <QHBoxLayout>
#include <QUrlQuery>
#include <QMessageBox>
#include <QPointer>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/kvm_drop_shadow.h"
#include "UI/Components/Common/kvm_fields.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Common/wan_ui_util.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "UI/Login/kvm_login_challenge_output.h"
#include "bridge/presenters/wan_login_ui.h"
#include "bridge/foundation/deliver.h"

namespace {

// A text of the strings table (a missing key is logged and shown as it is).
QString loginText(const char* key) { return kvm::localized(QString::fromLatin1(key)); }

QString loginErrorMessage(const std::shared_ptr<zorvel_gen::Error>& error) {
    return error ? QString::fromStdString(error->error_msg()) : QString();
}

qint64 loginErrorCode(const std::shared_ptr<zorvel_gen::Error>& error) { return error ? error->error_code() : -1; }

constexpr qint64 kLoginSilentCode = 5;

}  // namespace

// The presenter's screen object: every notice is queued to the window's
// thread and runs only while the window exists.
class KVMLoginWindowController::Screen final : public zorvel_gen::LoginInterface,
                                               public zorvel_gen::CaptchaSuccessCallback {
public:
    explicit Screen(KVMLoginWindowController* window) : window_(window) {}

    void OnUsernameSuggestsUpdate(const std::vector<std::string>&) override {}
    void OnFormValidStateUpdate(bool isEmail, bool isEnabled) override {
        post([isEmail, isEnabled](KVMLoginWindowController* w) { w->onFormValid(isEmail, isEnabled); });
    }
    void OnLocateSuccess(zorvel_gen::MailAccountType type) override {
        post([type](KVMLoginWindowController* w) { w->onLocateSuccess(static_cast<int>(type)); });
    }
    void OnLocateFailure(const std::shared_ptr<zorvel_gen::Error>& error) override {
        post([code = loginErrorCode(error), message = loginErrorMessage(error)](KVMLoginWindowController* w) {
            w->onLocateFailure(code, message);
        });
    }
    void OnLoginSuccess(const std::shared_ptr<wan::Account>& account) override {
        post([account](KVMLoginWindowController* w) { w->onLoginSuccess(account); });
    }
    void OnLoginFailure(const std::shared_ptr<zorvel_gen::Error>& error) override {
        post([code = loginErrorCode(error), message = loginErrorMessage(error)](KVMLoginWindowController* w) {
            w->onLoginFailure(code, message);
        });
    }
    void OnRefreshCaptchaFailure(const std::shared_ptr<zorvel_gen::Error>&) override {}
    void OnSessionIdChanged(bool, const std::string&, const std::string&) override {}
    void OnRedirectToQQLogin() override {}
    void OnRedirectToOAuthLogin(int32_t) override {}
    void OnServerConfigInvalid(const zorvel_gen::ServerConfig&, const std::shared_ptr<zorvel_gen::Error>&) override {}
    void OnServerCerficateUnsafe(const std::string&) override {}

    void call(const std::string& image, const std::shared_ptr<zorvel_gen::Error>& error) override {
        if (error && error->error_code() != 0) return;
        const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(image));
        post([bytes](KVMLoginWindowController* w) { w->onCaptcha(bytes); });
    }

private:
    template <class Work>
    void post(Work work) {
        QPointer<KVMLoginWindowController> window = window_;
        bridge::deliver(bridge::Receiver(window_.data()), [window, work = std::move(work)] {
            if (window) work(window.data());
        });
    }
    QPointer<KVMLoginWindowController> window_;
};

namespace {

// The challenge block of an OAuth sign-in: the core calls it with the page
// to open and the continuation to answer.
class KVMLoginOAuthChallenge final : public zorvel_gen::LoginChallengeBlock {
public:
    using Handler = std::function<void(const zorvel_gen::LoginChallengeInput&,
                                       const std::shared_ptr<zorvel_gen::LoginChallengeComplete>&)>;
    explicit KVMLoginOAuthChallenge(Handler handler) : handler_(std::move(handler)) {}
    void call(const zorvel_gen::LoginChallengeInput& input,
              const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) override {
        handler_(input, complete);
    }

private:
    Handler handler_;
};

}  // namespace

KVMLoginWindowController::KVMLoginWindowController(Hooks hooks, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)) {
    setWindowTitle(loginText("login.title"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // The white panel holds the scenes and the links; the extension panel
    // below it shows while the window is expanded, under the panel's shadow.
    mainView_ = new QWidget(this);
    kvm::view::setBackgroundColor(mainView_, Qt::white);
    stack_ = new QStackedWidget(mainView_);
    scene1_ = new KVMLoginScene1(this);
    scene2_ = new KVMLoginScene2(this);
    scene3_ = new KVMLoginScene3(this);
    stack_->addWidget(scene1_);
    stack_->addWidget(scene2_);
    stack_->addWidget(scene3_);
    // The links under the scenes, each only when it leads somewhere.
    auto* links = new QWidget(mainView_);
    auto* linkRow = new QHBoxLayout(links);
    linkRow->setContentsMargins(40, 0, 40, 16);
    forgot_ = new QPushButton(loginText("login.forgetpassword"), links);
    signUp_ = new QPushButton(loginText("login.register"), links);
    for (QPushButton* link : {forgot_, signUp_}) {
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setFont(KVMUIConfiguration::shared().r14Font());
        link->setStyleSheet(QStringLiteral("color: #3C3B4F; border: none;"));
    }
    // The expand button sits between the links; the extension panel below
    // them stays hidden, transparent, until it is opened.
    expand_ = new QPushButton(links);
    expand_->setFlat(true);
    expand_->setCursor(Qt::PointingHandCursor);
    expand_->setStyleSheet(QStringLiteral("border: none;"));
    expand_->setFixedSize(24, 24);
    expand_->setToolTip(loginText("login.expand"));
    expand_->setAccessibleName(expand_->toolTip());
    kvm::button::setImageWithIconName(expand_, QStringLiteral("line_arrow_down"), QColor(0xCC, 0xCC, 0xCC));
    connect(expand_, &QPushButton::clicked, this, [this] { extendWindowPressed(); });
    linkRow->addWidget(forgot_);
    linkRow->addStretch();
    linkRow->addWidget(expand_);
    linkRow->addStretch();
    linkRow->addWidget(signUp_);
    extension_ = new QWidget(this);
    extension_->setFixedHeight(kExtensionHeight);
    extension_->setAutoFillBackground(true);
    QPalette extensionPalette = extension_->palette();
    extensionPalette.setColor(QPalette::Window, QColor(0xCC, 0xCC, 0xCC, 102));
    extension_->setPalette(extensionPalette);
    auto* fade = new QGraphicsOpacityEffect(extension_);
    fade->setOpacity(0.0);
    extension_->setGraphicsEffect(fade);
    extension_->hide();
    forgot_->setVisible(!hooks_.serviceSsoBase.isEmpty());
    signUp_->setVisible(!hooks_.signUpUrl.isEmpty());
    const auto open = [this](const QUrl& url) {
        if (!url.isValid() || url.isEmpty()) return;
        if (hooks_.openUrl) {
            hooks_.openUrl(url);
        } else {
            QDesktopServices::openUrl(url);
        }
    };
    connect(forgot_, &QPushButton::clicked, this, [this, open] { open(forgotPasswordUrl()); });
    connect(signUp_, &QPushButton::clicked, this, [this, open] { open(QUrl(hooks_.signUpUrl)); });
    auto* main = new QVBoxLayout(mainView_);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(stack_);
    main->addWidget(links);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mainView_);
    layout->addWidget(extension_);
    // Cast by a plate behind the panel: the web step's page inside it could
    // not be drawn through an effect on the panel itself.
    KVMShadowPlate::behind(mainView_, {QColor(0, 0, 0, 102), QPointF(0, 1), 4}, 0, Qt::white);

    screen_ = std::make_shared<Screen>(this);
    if (hooks_.createPresenter) presenter_ = hooks_.createPresenter(screen_);
    if (presenter_) presenter_->AddCaptchaReceiver(screen_);
    setLoginEnvironment(hooks_.environment);
    updateWindowSize(QSize(400, 560), false);
    presentScene(scene1_);
}

QRect KVMLoginWindowController::centredFrame(const QRect& from, QSize size, const QRect& room) {
    // Sizes grow and shrink by whole pixels on each side where they can:
    // the centre of a rectangle of odd size is a half pixel off.
    QRect to(from.x() - (size.width() - from.width()) / 2, from.y() - (size.height() - from.height()) / 2,
             size.width(), size.height());
    if (room.isEmpty()) return to;
    if (to.right() > room.right()) to.moveRight(room.right());
    if (to.bottom() > room.bottom()) to.moveBottom(room.bottom());
    if (to.left() < room.left()) to.moveLeft(room.left());
    if (to.top() < room.top()) to.moveTop(room.top());
    return to;
}

void KVMLoginWindowController::updateWindowSize(QSize size, bool animated) {
    const QRect from = geometry();
    // A window not placed yet has no centre to keep: the desktop places it.
    if (!isVisible() && !testAttribute(Qt::WA_Moved)) {
        resize(size);
        return;
    }
    const QRect to = centredFrame(from, size, screen() ? screen()->availableGeometry() : QRect());
    if (!animated || !isVisible()) {
        kvm::stopFade(this);
        setGeometry(to);
        return;
    }
    QPointer<KVMLoginWindowController> self(this);
    kvm::fadeValue(this, 0, 1, kResizeMs, kvm::easeOutCurve(), [self, from, to](double v) {
        if (!self) return;
        const auto mix = [v](int a, int b) { return a + qRound((b - a) * v); };
        self->setGeometry(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                          mix(from.height(), to.height()));
    });
}

KVMLoginWindowController::~KVMLoginWindowController() = default;

void KVMLoginWindowController::extendWindowPressed() {
    expanded_ = !expanded_;
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(extension_->graphicsEffect());
    if (expanded_) {
        updateWindowSize(QSize(width(), height() + kExtensionHeight), true);
        kvm::button::setImageWithIconName(expand_, QStringLiteral("line_arrow_up"), QColor(0xCC, 0xCC, 0xCC));
        extension_->show();
        if (fade && isVisible()) {
            auto* appear = new QPropertyAnimation(fade, "opacity", extension_);
            appear->setDuration(300);
            appear->setStartValue(0.0);
            appear->setEndValue(1.0);
            appear->start(QAbstractAnimation::DeleteWhenStopped);
        } else if (fade) {
            fade->setOpacity(1.0);
        }
    } else {
        extension_->hide();
        if (fade) fade->setOpacity(0.0);
        updateWindowSize(QSize(width(), height() - kExtensionHeight), true);
        kvm::button::setImageWithIconName(expand_, QStringLiteral("line_arrow_down"), QColor(0xCC, 0xCC, 0xCC));
    }
}

QWidget* KVMLoginWindowController::currentScene() const { return stack_->currentWidget(); }

void KVMLoginWindowController::setLoginEnvironment(int environment) {
    if (hooks_.switchEnvironment) hooks_.switchEnvironment(environment);
    environment_ = environment;
    if (hooks_.store) hooks_.store->setValue(QStringLiteral("KVMLoginEnvironmentKey"), environment);
}

void KVMLoginWindowController::presentScene(QWidget* scene) {
    if (stack_->currentWidget() == scene && scene->property("presented").toBool()) return;
    stack_->setCurrentWidget(scene);
    scene->setProperty("presented", true);
    if (scene == scene1_) {
        updateWindowSize(QSize(400, 560), true);
        scene1_->didPresent();
    } else if (scene == scene3_) {
        updateWindowSize(QSize(700, 700), true);
        scene3_->didPresent();
    } else {
        scene2_->didPresent();
    }
}

void KVMLoginWindowController::doLocate(const QString& text) {
    if (presenter_) presenter_->DoLocate(text);
}

void KVMLoginWindowController::userNameChanged(const QString& name) {
    if (presenter_) presenter_->UpdateUsername(name);
}

void KVMLoginWindowController::doLogin(const QString& password, const QString& captcha) {
    if (presenter_)
        presenter_->DoLogin(scene1_->email(), password, captcha, QString(), QString(), true);
}

void KVMLoginWindowController::passwordChanged(const QString& password) {
    if (presenter_) presenter_->UpdatePassword(password);
}

void KVMLoginWindowController::updateCaptcha() {
    if (presenter_) presenter_->UpdateCaptcha();
}

void KVMLoginWindowController::switchAccount() {
    if (presenter_) presenter_->SwitchAccount();
    // The located type goes with its address: kept, the next address would
    // be sent to the organisation's password page for the last one's type,
    // a plainly wrong page for an address nobody has located.
    locateType_ = -1;
    scene1_->prepareForReuse();
    scene2_->prepareForReuse();
    scene3_->prepareForReuse();
    presentScene(scene1_);
}

void KVMLoginWindowController::doLoginWithToken(const QString& token) {
    if (presenter_) presenter_->DoLoginWithToken(scene1_->email(), token);
}

void KVMLoginWindowController::doLoginWithAuthCode(const QString& code) {
    if (presenter_) presenter_->DoLoginWithAuthCode(scene1_->email(), code);
}

QUrl KVMLoginWindowController::forgotPasswordUrl() const {
    const auto under = [](QString base, const QString& path) {
        while (base.endsWith(u'/')) base.chop(1);
        return QUrl(base + path);
    };
    const QString organisation = ssoBase();
    if (locateType_ == 0 && !organisation.isEmpty()) return under(organisation, QStringLiteral("/updatePassword.htm"));
    if (hooks_.serviceSsoBase.isEmpty()) return {};
    QUrl url = under(hooks_.serviceSsoBase, QStringLiteral("/html/forgetpassword/index.htm"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("network_env"), QStringLiteral("1"));
    url.setQuery(query);
    return url;
}

QStringList KVMLoginWindowController::completionsFor(const QString& text) const {
    const QString name = text.trimmed();
    if (name.isEmpty() || name.contains(u'@') || hooks_.completionDomain.isEmpty()) return {};
    return {name + u'@' + hooks_.completionDomain};
}

QString KVMLoginWindowController::ssoBase() const {
    return presenter_ ? presenter_->SSOLoginURL() : QString();
}

void KVMLoginWindowController::doLoginWithOAuth2Callback(const QString& url) {
    // The challenge is answered once; a later callback finds nothing waiting.
    if (!oauthHandler_) return;
    auto handler = std::move(oauthHandler_);
    oauthHandler_ = nullptr;
    handler(url);
}

void KVMLoginWindowController::switchOAuthAccount() {
    if (oauthHandler_) {
        auto handler = std::move(oauthHandler_);
        oauthHandler_ = nullptr;
        handler(QString());
    }
    switchAccount();
}

void KVMLoginWindowController::onFormValid(bool accountValid, bool passwordValid) {
    scene1_->setFormEnable(accountValid);
    scene2_->setFormEnable(passwordValid);
}

void KVMLoginWindowController::onLocateSuccess(int type) {
    zorvel::Logger::info("locate sucess with " + std::to_string(type));
    locateType_ = type;
    const QString email = scene1_->email();
    const int method = hooks_.loginMethod ? hooks_.loginMethod(email) : 0;
    scene1_->hideLoading();
    if (method == kOAuthMethod) {
        presentScene(scene3_);
        QPointer<KVMLoginWindowController> self(this);
        auto challenge = std::make_shared<KVMLoginOAuthChallenge>(
            [self, email](const zorvel_gen::LoginChallengeInput& input,
                          const std::shared_ptr<zorvel_gen::LoginChallengeComplete>& complete) {
                const QString url = QString::fromStdString(input.oauth2Url);
                bridge::deliver(bridge::Receiver(self.data()), [self, complete, url, email] {
                    if (!self) return;
                    self->oauthHandler_ = [complete](const QString& result) {
                        auto output = std::make_shared<KVMLoginChallengeOutputIMP>();
                        output->setResultStr(result.toStdString());
                        if (result.isEmpty()) {
                            output->setErrorCode(KVMLoginChallengeOutputIMP::kOAuthCancelCode);
                            output->setErrorMsg(KVMLoginChallengeOutputIMP::kOAuthCancelMessage);
                        }
                        complete->call(output);
                    };
                    self->scene3_->loadOAuth2Page(url, email);
                });
            });
        if (presenter_) presenter_->DoLoginWithOAuth(email, challenge);
    } else if (type != 0 || environment_ == 1) {
        presentScene(scene2_);
        const qsizetype at = email.indexOf(QLatin1Char('@'));
        scene2_->setAccount(email, at < 0 ? email : email.left(at));
    } else {
        presentScene(scene3_);
        scene3_->loadLoginPage(email);
    }
}

void KVMLoginWindowController::onLocateFailure(qint64 code, const QString& message) {
    scene1_->hideLoading();
    scene1_->setFormEnable(true);
    showAlert(code, message);
}

void KVMLoginWindowController::onLoginSuccess(const std::shared_ptr<wan::Account>& account) {
    emit loginSucceeded(account);
    scene2_->setFormEnable(true);
    scene2_->hideLoading();
}

void KVMLoginWindowController::onLoginFailure(qint64 code, const QString& message) {
    emit loginFailed(code, message);
    scene2_->setFormEnable(true);
    scene2_->hideLoading();
    // A token sign-in from the web step shows its indicator there.
    scene3_->hideLoading();
    showAlert(code, message);
}

void KVMLoginWindowController::onCaptcha(const QByteArray& image) { scene2_->showCaptcha(image); }

void KVMLoginWindowController::showAlert(qint64 code, const QString& message) {
    if (code == kLoginSilentCode || code == KVMLoginChallengeOutputIMP::kOAuthCancelCode) return;
    // The service may refuse without a text (a refused binding does).
    const QString shown = message.isEmpty() ? loginText("login.error.default") : message;
    alerts_.push_back(shown);
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), shown, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

namespace {

const QColor kLoginBlue(0x36, 0x90, 0xFF);
const QColor kLoginSystemBlue(0, 122, 255);
const QColor kLoginTitle(0x3C, 0x3B, 0x4F);
const QColor kLoginGrey(0x66, 0x66, 0x66);
const QColor kLoginFieldGrey(0xAA, 0xAA, 0xAA);
constexpr int kLoginButtonHeight = 40;

const KVMUIConfiguration& loginStyle() { return KVMUIConfiguration::shared(); }

QPushButton* loginLinkButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(loginStyle().r14Font());
    button->setStyleSheet(QStringLiteral("QPushButton { color: #999999; border: none; }"));
    return button;
}

// A field in a frame of #AAAAAA, its text in `textColour`.
QLineEdit* loginField(const QString& placeholder, const QColor& textColour, KVMTextFieldDelegate* focus,
                      QWidget* parent) {
    auto* field = new KVMTextField(parent);
    field->focusDelegate = focus;
    field->setPlaceholderText(placeholder);
    field->setMinimumHeight(36);
    field->setFont(loginStyle().r16Font());
    field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #AAAAAA; padding: 0 8px; color: %1; }")
                             .arg(textColour.name()));
    return field;
}

QLabel* loginLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// The step's busy indicator: hidden until it starts, named after what it
// waits for.
KVMSpinnerView* loginSpinner(const QString& name, QWidget* parent) {
    auto* spinner = new KVMSpinnerView(parent);
    spinner->setColor(kLoginGrey);
    spinner->setFixedSize(20, 20);
    spinner->setAccessibleName(name);
    spinner->setDisplayedWhenStopped(false);
    spinner->hide();
    return spinner;
}

}  // namespace

KVMLoginScene1::KVMLoginScene1(KVMLoginWindowController* window) : window_(window) {
    welcome_ = loginLabel(loginText("login.welcome"), loginStyle().r24Font(), kLoginGrey, this);
    field_ = loginField(loginText("login.placeholder.username"), kLoginGrey, this, this);
    button_ = new KVMButton1(this);
    button_->setText(loginText("login.button.continue"));
    button_->setFont(loginStyle().r18Font());
    button_->backgroundColor = kLoginBlue;
    button_->highlightColor = kLoginSystemBlue;
    button_->textColor = Qt::white;
    button_->highlightTextColor = Qt::white;
    button_->cornerRadius = kLoginButtonHeight / 2.0;
    // The title sits in the middle of the button's height.
    const double titleTop = std::floor((kLoginButtonHeight - std::ceil(QFontMetricsF(button_->font()).height())) / 2);
    button_->titlePadding = QMarginsF(0, titleTop, 0, titleTop);
    button_->setFixedHeight(kLoginButtonHeight);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setEnabled(false);
    loading_ = loginSpinner(loginText("login.loading"), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 80, 40, 60);
    layout->setSpacing(20);
    layout->addWidget(welcome_);
    layout->addSpacing(30);
    layout->addWidget(field_);
    layout->addWidget(button_);
    layout->addWidget(loading_, 0, Qt::AlignHCenter);
    layout->addStretch();
    // A bare name is offered at the organisation's domain.
    completions_ = new QStringListModel(this);
    auto* completer = new QCompleter(completions_, this);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    field_->setCompleter(completer);
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { completions_->setStringList(window_->completionsFor(text)); });
    connect(field_, &QLineEdit::textChanged, this, [this] { window_->userNameChanged(email()); });
    // The presenter is given the text as typed; it trims it itself.
    const auto locate = [this] {
        if (!formEnable_) return;
        showLoading();
        window_->doLocate(field_->text());
    };
    connect(field_, &QLineEdit::returnPressed, this, locate);
    connect(button_, &QAbstractButton::clicked, this, locate);
    field_->installEventFilter(this);
}

bool KVMLoginScene1::completionShown() const {
    return field_->completer() && field_->completer()->popup() && field_->completer()->popup()->isVisible();
}

void KVMLoginScene1::complete() {
    QCompleter* completer = field_->completer();
    if (!completer) return;
    completions_->setStringList(window_->completionsFor(field_->text().trimmed()));
    if (completions_->rowCount() > 0) completer->complete();
}

bool KVMLoginScene1::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::KeyPress || completionShown()) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier) {
        if (kvm::string::isValidEmailAddress(field_->text().trimmed())) {
            button_->setFocus(Qt::TabFocusReason);
        } else {
            complete();
        }
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !formEnable_) {
        complete();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void KVMLoginScene1::textFieldHasFocus(KVMTextField* field, bool focus) {
    if (field != field_) return;
    // The field's editing ends when it loses the focus.
    field_->setPlaceholderText(focus ? QString() : loginText("login.placeholder.username"));
}

void KVMLoginScene1::setFormEnable(bool enabled) {
    formEnable_ = enabled;
    button_->setEnabled(enabled);
    // A button that may be pressed glows in its own blue.
    if (enabled) {
        auto* glow = new QGraphicsDropShadowEffect(button_);
        glow->setColor(QColor(0x3A, 0x91, 0xFC, 204));
        glow->setOffset(0, 1);
        glow->setBlurRadius(4);
        button_->setGraphicsEffect(glow);
    } else {
        button_->setGraphicsEffect(nullptr);
    }
}

void KVMLoginScene1::showLoading() {
    zorvel::Logger::info("loading ....");
    button_->setEnabled(false);
    kvm::view::showLoadingView(this, loading_);
}

void KVMLoginScene1::hideLoading() { loading_->stopAnimation(); }

void KVMLoginScene1::prepareForReuse() {
    field_->clear();
    hideLoading();
    setFormEnable(false);
}

KVMLoginScene2::KVMLoginScene2(KVMLoginWindowController* window) : window_(window) {
    avatar_ = new QLabel(this);
    avatar_->setAlignment(Qt::AlignCenter);
    avatar_->setFixedSize(64, 64);
    kvm::button::setImageWithIconName(avatar_, QStringLiteral("defalut_anantar"), kLoginGrey);
    nick_ = loginLabel(QString(), loginStyle().r18Font(), kLoginTitle, this);
    email_ = loginLabel(QString(), loginStyle().r14Font(), kLoginTitle, this);
    password_ = loginField(loginText("login.placeholder.password"), kLoginFieldGrey, this, this);
    password_->setEchoMode(QLineEdit::Password);
    captchaRow_ = new QWidget(this);
    captcha_ = loginField(loginText("login.placeholder.captcha"), kLoginFieldGrey, this, captchaRow_);
    captchaImage_ = new QPushButton(captchaRow_);
    captchaImage_->setFixedSize(100, 36);
    captchaImage_->setFlat(true);
    captchaImage_->setCursor(Qt::PointingHandCursor);
    captchaImage_->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #AAAAAA; }"));
    // Both ask for a new captcha: the picture itself, and the refresh mark.
    const QString newCaptcha = loginText("login.captcha.refresh");
    captchaImage_->setToolTip(newCaptcha);
    captchaImage_->setAccessibleName(newCaptcha);
    refreshCaptcha_ = new QPushButton(captchaRow_);
    refreshCaptcha_->setFixedSize(24, 24);
    refreshCaptcha_->setFlat(true);
    refreshCaptcha_->setCursor(Qt::PointingHandCursor);
    refreshCaptcha_->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
    refreshCaptcha_->setToolTip(newCaptcha);
    refreshCaptcha_->setAccessibleName(newCaptcha);
    kvm::button::setImageWithIconName(refreshCaptcha_, QStringLiteral("refresh"), kLoginGrey);
    auto* captchaLayout = new QHBoxLayout(captchaRow_);
    captchaLayout->setContentsMargins(0, 0, 0, 0);
    captchaLayout->addWidget(captcha_);
    captchaLayout->addWidget(captchaImage_);
    captchaLayout->addWidget(refreshCaptcha_);
    captchaRow_->hide();
    button_ = new KVMButton(kLoginSystemBlue, this);
    button_->setText(loginText("login.button.login"));
    button_->setFont(loginStyle().r18Font());
    button_->colors.background = kLoginBlue;
    button_->textColor = Qt::white;
    button_->highlightTextColor = Qt::white;
    button_->cornerRadius = kLoginButtonHeight / 2.0;
    button_->setFixedHeight(kLoginButtonHeight);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setEnabled(false);
    loading_ = loginSpinner(loginText("login.signing"), this);
    line_ = new QWidget(this);
    line_->setFixedHeight(1);
    kvm::view::setBackgroundColor(line_, QColor(0xDA, 0xDC, 0xDF));
    switch_ = loginLinkButton(loginText("login.button.switch"), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 48, 40, 24);
    layout->setSpacing(16);
    layout->addWidget(avatar_, 0, Qt::AlignHCenter);
    layout->addWidget(nick_);
    layout->addWidget(email_);
    layout->addSpacing(8);
    layout->addWidget(password_);
    layout->addWidget(captchaRow_);
    layout->addWidget(button_);
    layout->addWidget(loading_, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(line_);
    layout->addWidget(switch_);
    // A password is sent exactly as typed: its spaces are part of it.
    connect(password_, &QLineEdit::textChanged, this, [this] { window_->passwordChanged(password_->text()); });
    connect(password_, &QLineEdit::returnPressed, this, [this] {
        if (formEnable_) doLogin();
    });
    connect(button_, &QAbstractButton::clicked, this, &KVMLoginScene2::doLogin);
    connect(captchaImage_, &QPushButton::clicked, this, [this] { window_->updateCaptcha(); });
    connect(refreshCaptcha_, &QPushButton::clicked, this, [this] { window_->updateCaptcha(); });
    connect(switch_, &QPushButton::clicked, this, [this] { window_->switchAccount(); });
}

void KVMLoginScene2::textFieldHasFocus(KVMTextField* field, bool focus) {
    if (focus) {
        field->setPlaceholderText(QString());
    } else if (field == password_) {
        password_->setPlaceholderText(loginText("login.placeholder.password"));
    } else {
        captcha_->setPlaceholderText(loginText("login.placeholder.captcha"));
    }
}

void KVMLoginScene2::setAccount(const QString& email, const QString& nickName) {
    email_->setText(email);
    nick_->setText(nickName);
}

void KVMLoginScene2::setFormEnable(bool enabled) {
    formEnable_ = enabled;
    button_->setEnabled(enabled);
}

void KVMLoginScene2::showLoading() { kvm::view::showLoadingView(this, loading_); }

void KVMLoginScene2::hideLoading() { loading_->stopAnimation(); }

void KVMLoginScene2::doLogin() {
    showLoading();
    const QString captcha = captchaRow_->isHidden() ? QString() : captcha_->text().trimmed();
    window_->doLogin(password_->text(), captcha);
}

void KVMLoginScene2::showCaptcha(const QByteArray& image) {
    QPixmap pixmap;
    if (pixmap.loadFromData(image)) captchaImage_->setIcon(QIcon(pixmap));
    captchaImage_->setIconSize(captchaImage_->size());
    captchaRow_->show();
}

void KVMLoginScene2::prepareForReuse() {
    button_->setEnabled(false);
    password_->clear();
    captcha_->clear();
    captchaRow_->hide();
    hideLoading();
}

KVMLoginScene3::KVMLoginScene3(KVMLoginWindowController* window) : window_(window) {
    title_ = loginLabel(loginText("login.oauth.title"), loginStyle().r24Font(), kLoginGrey, this);
    note_ = loginLabel(QString(), loginStyle().r14Font(), kLoginTitle, this);
    note_->setWordWrap(true);
    loading_ = loginSpinner(loginText("login.loading.page"), this);
    switch_ = loginLinkButton(loginText("login.button.switch"), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(title_);
    layout->addWidget(loading_, 0, Qt::AlignHCenter);
    layout->addWidget(note_, 1);
    layout->addWidget(switch_);
    connect(switch_, &QPushButton::clicked, this, [this] {
        switch (kind_) {
            case Kind::SingleSignOn: window_->switchAccount(); break;
            case Kind::OAuth: window_->switchOAuthAccount(); break;
            case Kind::TwoFactor: break;
        }
    });
}

KVMLoginScene3::~KVMLoginScene3() = default;

bool KVMLoginScene3::ensurePage() {
    if (page_) return true;
    const auto& maker = window_->hooks().webPage;
    if (!maker) return false;
    // Made when first needed: a password sign-in never starts the web engine.
    KVMLoginWebPage::Listener listener;
    // The scene outlives its page, which it owns.
    listener.ssoToken = [this](const QString& token) {
        showLoading();
        window_->doLoginWithToken(token);
    };
    listener.authCode = [this](const QString& code) { window_->doLoginWithAuthCode(code); };
    listener.oauthCallback = [this](const QString& url) { window_->doLoginWithOAuth2Callback(url); };
    listener.loaded = [this] {
        if (page_) page_->widget()->show();
        hideLoading();
    };
    page_ = maker(std::move(listener), this);
    if (!page_) return false;
    auto* box = static_cast<QVBoxLayout*>(layout());
    note_->hide();
    box->insertWidget(box->indexOf(note_), page_->widget(), 1);
    return true;
}

void KVMLoginScene3::startLoading(Kind kind, const QString& email) {
    kind_ = kind;
    email_ = email;
    if (ensurePage()) {
        // Shown again once a page has loaded.
        page_->widget()->hide();
        showLoading();
    } else {
        note_->setText(loginText("login.web.unavailable").arg(email));
    }
}

void KVMLoginScene3::loadLoginPage(const QString& email) {
    url_.clear();
    startLoading(Kind::SingleSignOn, email);
    if (page_) page_->loadLoginPage(window_->ssoBase(), email);
}

void KVMLoginScene3::loadTwoFactorVerifyPage(const QString& baseUrl, const QString& email) {
    url_ = baseUrl;
    startLoading(Kind::TwoFactor, email);
    if (page_) page_->loadTwoFactorVerifyPage(baseUrl, email);
}

void KVMLoginScene3::loadOAuth2Page(const QString& url, const QString& email) {
    url_ = url;
    title_->setText(loginText("login.oauth.title"));
    startLoading(Kind::OAuth, email);
    if (page_) page_->loadOAuth2Page(url, email);
}

void KVMLoginScene3::showLoading() { kvm::view::showLoadingView(this, loading_); }

void KVMLoginScene3::hideLoading() { loading_->stopAnimation(); }

// The page stays until the next loader replaces it.
void KVMLoginScene3::prepareForReuse() {}
