/*
 * Carries what happens in a compose window's header to the mail's presenter and turns recipient
 * tokens into the texts the header needs. Edits to the recipient rows arrive as QVariant lists,
 * become WANAttendeeToken values here, and go on through a ComposeHeaderComposer, which the
 * adapter below implements over WANMailComposer. The composer may be absent, and recipient and
 * subject changes then go no further than this controller and its delegate. Building a token's
 * menu stores that token for the copy and save actions, so the menu has to be built before either
 * is called.
 */
#include "UI/Mail/Compose/compose_header_controller.h"

#include "Infrastructure/Category/kvm_localized.h"
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Mail/Compose/compose_contact_seams.h"
#include "bridge/assistant/wan_display_name.h"
#include "presenters/zorvel_gen/attendee_token.h"
#include "bridge/presenters/wan_mail_composer.h"

namespace compose {

namespace {

// Any domain: contacts, the organisation and the service's names.
constexpr qint32 kHeaderMatchDomains = 255;

// Converts token lists to their core form on the way to the presenter. It shares ownership, so the
// presenter lives at least as long as this adapter.
class PresenterHeaderComposer final : public ComposeHeaderComposer {
public:
    explicit PresenterHeaderComposer(std::shared_ptr<WANMailComposer> composer) : composer_(std::move(composer)) {}
    WANAccount account() override { return composer_->account(); }
    void setSubject(const QString& subject) override { composer_->SetSubject(subject); }
    void addAttendeeTokensAsRecipients(const QList<WANAttendeeToken>& tokens, int type) override {
        composer_->AddAttendeeTokensAsRecipients(WANAttendeeToken::toCore(tokens), type);
    }
    void removeAttendeeTokensFromRecipients(const QList<WANAttendeeToken>& tokens, int type) override {
        composer_->RemoveAttendeeTokensFromRecipients(WANAttendeeToken::toCore(tokens), type);
    }
    void resetAttendeeTokens(const QList<WANAttendeeToken>& tokens, int type) override {
        composer_->ResetAttendeeTokens(WANAttendeeToken::toCore(tokens), type);
    }
    void setAtRecipients(const QList<WANAttendeeToken>& tokens) override {
        composer_->SetAtRecipients(WANAttendeeToken::toCore(tokens));
    }

private:
    const std::shared_ptr<WANMailComposer> composer_;
};

// The row handlers ignore other row types, so a token from some other field never reaches the
// presenter.
bool isRecipientType(int type) { return type == kRecipientTo || type == kRecipientCc || type == kRecipientBcc; }

// Drops objects that give no token and tokens that are not valid. The order stays, and duplicates
// are left in.
QList<WANAttendeeToken> validTokens(const QVariantList& objects) {
    QList<WANAttendeeToken> tokens;
    for (const QVariant& object : objects) {
        const auto token = WANAttendeeToken::fromVariant(object);
        if (!token.isNull() && token.isValid()) tokens.append(token);
    }
    return tokens;
}

// Fills in only the functions the caller left unset, so a caller can replace one and keep the
// rest. The methods below call these three without checking them first.
ComposeHeaderEnvironment withHeaderDefaults(ComposeHeaderEnvironment environment) {
    if (!environment.displayName) {
        environment.displayName = [](const QString& address, const QString& placeholder) {
            auto module = WANDisplayNameModule::GetInstance();
            const auto account = kvm::sdkContext().firstAccount();
            // Without the module, an account or an address there is nothing to look up, so the
            // caller's own text is shown.
            if (!module || !account || address.isEmpty()) return placeholder;
            const QString cached =
                module->displayNameFromMemoryCache(address, placeholder, kHeaderMatchDomains, *account);
            return cached.isEmpty() ? placeholder : cached;
        };
    }
    if (!environment.copyText) {
        environment.copyText = [](const QString& text) {
            if (auto* clipboard = QGuiApplication::clipboard()) {
                clipboard->clear();
                auto* data = new QMimeData;
                data->setText(text);
                // The clipboard takes ownership of the data here, so it must not be deleted
                // afterwards.
                clipboard->setMimeData(data);
            }
        };
    }
    if (!environment.saveContact) {
        environment.saveContact = saveContactToDefaultFolder;
    }
    return environment;
}

}  // namespace

std::shared_ptr<ComposeHeaderComposer> composeHeaderComposerOver(std::shared_ptr<WANMailComposer> composer) {
    // Null stays null rather than becoming an adapter around nothing, so the controller's own null
    // checks still work.
    if (!composer) return nullptr;
    return std::make_shared<PresenterHeaderComposer>(std::move(composer));
}

ComposeHeaderController::ComposeHeaderController(ComposeHeaderViewSurface& view, ComposeHeaderEnvironment environment,
                                                 std::shared_ptr<AttendeeSearchSeams> searches)
    : view_(view),
      environment_(withHeaderDefaults(std::move(environment))),
      completion_(std::make_unique<WANAttendeeCompletionFromContacts>(std::move(searches))) {
    completion_->setDelegate(this);
    completion_->setSearchFromMailAttendees(true);
}

ComposeHeaderController::~ComposeHeaderController() = default;

// Null detaches the presenter and gives the completion an empty account. The subject already in
// the view is not sent here; bindData does that.
void ComposeHeaderController::setMailComposer(std::shared_ptr<ComposeHeaderComposer> composer) {
    composer_ = std::move(composer);
    completion_->setAccount(composer_ ? composer_->account() : WANAccount());
}

void ComposeHeaderController::bindData() {
    if (composer_) composer_->setSubject(view_.subjectText());
}

// Sets the button along with the row so the two agree; onExpandCcBcc changes only the row.
void ComposeHeaderController::showCCAndBCC() {
    view_.setBccRowShown(true);
    view_.setExpandButtonOn(true);
}

void ComposeHeaderController::onExpandCcBcc(bool on) {
    // Hiding the row leaves its recipients with the presenter.
    view_.setBccRowShown(on);
}

void ComposeHeaderController::subjectDidChange(const QString& text) {
    // The presenter is updated first, so a delegate that reads the subject back from it finds the
    // new text.
    if (composer_) composer_->setSubject(text);
    if (delegate_) delegate_->subjectTextDidChange(text);
}

void ComposeHeaderController::onToggleAttachment() {
    if (delegate_) delegate_->onToggleAddAttachments();
}

void ComposeHeaderController::onToggleBigAttachment() {
    if (delegate_) delegate_->onToggleBigAddAttachments();
}

// Takes maps with "email" and "displayName" and returns the tokens made from them. The list
// replaces the remembered mentions even when it is empty, and the presenter gets it twice: as
// additions to the To row and as the whole set of mentions.
QList<WANAttendeeToken> ComposeHeaderController::addAtRecipients(const QVariantList& entries) {
    QList<WANAttendeeToken> tokens;
    QSet<QString> taken;
    for (const QVariant& entry : entries) {
        const QVariantMap person = entry.toMap();
        const QString email = person.value(QStringLiteral("email")).toString();
        const QString name = person.value(QStringLiteral("displayName")).toString();
        // An entry needs both texts, and the first one for an address wins. Addresses are compared
        // exactly, so two spellings that differ in case both stay.
        if (email.isEmpty() || name.isEmpty() || taken.contains(email)) continue;
        taken.insert(email);
        tokens.append(WANAttendeeToken::GenerateAttendeeToken(email, name));
    }
    atMentioned_ = tokens;
    if (composer_) {
        composer_->addAttendeeTokensAsRecipients(tokens, kRecipientTo);
        composer_->setAtRecipients(tokens);
    }
    return tokens;
}

QString ComposeHeaderController::displayString(const QVariant& object) const {
    const auto token = WANAttendeeToken::fromVariant(object);
    if (token.isNull()) return object.toString();
    // The token's own name is the fallback when the lookup finds no better one.
    return environment_.displayName(token.email(), token.name());
}

QString ComposeHeaderController::editingString(const QVariant& object) const {
    const auto token = WANAttendeeToken::fromVariant(object);
    if (token.isNull()) return object.toString();
    return token.name().isEmpty() ? token.email() : token.name();
}

QString ComposeHeaderController::valueString(const QVariant& object) const {
    const auto token = WANAttendeeToken::fromVariant(object);
    return token.isNull() ? object.toString() : token.email();
}

QString ComposeHeaderController::pasteString(const QVariant& object) const {
    const auto token = WANAttendeeToken::fromVariant(object);
    if (token.isNull()) return object.toString();
    // The two-argument form fills both places in one pass, so a name that itself contains "%2" is
    // left intact. tokenForEditingString can read the result back.
    return QStringLiteral("%1<%2>").arg(token.name(), token.email());
}

// Splits typed or pasted text at the first "<" and the first ">". For "Ann<a@b>" these are at 3
// and 7, so the address is the 3 characters from 4, "a@b", and the name is "Ann". Text without a
// usable pair, such as "Ann<>", serves whole as both address and name. Validity is not checked
// here; shouldAddTokens drops invalid tokens.
WANAttendeeToken ComposeHeaderController::tokenForEditingString(const QString& text) {
    QString address = text;
    QString name = text;
    const qsizetype open = text.indexOf(QLatin1Char('<'));
    const qsizetype close = text.indexOf(QLatin1Char('>'));
    // The address needs at least one character between the brackets.
    if (open >= 0 && close > open + 1) {
        address = text.mid(open + 1, close - open - 1);
        name = text.left(open);
    }
    // "<a@b>" has nothing before the bracket, so the address doubles as the name.
    if (name.isEmpty()) name = address;
    return WANAttendeeToken::GenerateAttendeeToken(address, name);
}

// Returns the tokens the row may show. An empty answer means none was valid, the row type is
// unknown or there is no composer.
QVariantList ComposeHeaderController::shouldAddTokens(const QVariantList& proposed, int type) {
    const auto kept = validTokens(proposed);
    if (kept.isEmpty()) return {};
    if (!isRecipientType(type) || !composer_) return {};
    composer_->addAttendeeTokensAsRecipients(kept, type);
    // The presenter marks what it took; an address already in the row
    // stays unmarked and so is not shown twice.
    QVariantList added;
    // The marks are read from the same list that was handed over, so this relies on the
    // presenter's mark reaching these tokens.
    for (const auto& token : kept) {
        if (token.isAppend()) added.append(token.toVariant());
    }
    return added;
}

// Replaces the whole row at the presenter. An empty list is passed on too, unlike in
// shouldAddTokens, since it means the row was emptied.
void ComposeHeaderController::willChangeTokens(const QVariantList& tokens, int type) {
    if (!isRecipientType(type) || !composer_) return;
    composer_->resetAttendeeTokens(validTokens(tokens), type);
}

void ComposeHeaderController::didRemoveTokens(const QVariantList& tokens, int type) {
    if (!isRecipientType(type) || !composer_) return;
    QList<WANAttendeeToken> removed;
    for (const QVariant& object : tokens) {
        const auto token = WANAttendeeToken::fromVariant(object);
        // Validity is not asked for here, unlike when adding, so a token shown in red can also be
        // removed.
        if (!token.isNull()) removed.append(token);
    }
    composer_->removeAttendeeTokensFromRecipients(removed, type);
}

QColor ComposeHeaderController::tokenColor() { return QColor::fromRgbF(57 / 255.0, 145 / 255.0, 252 / 255.0, 0.1); }

// Red marks an invalid token and also an object that gives no token at all.
QColor ComposeHeaderController::titleColorForToken(const QVariant& object) {
    const auto token = WANAttendeeToken::fromVariant(object);
    if (!token.isNull() && token.isValid()) return QColor(60, 59, 79);
    return QColor(Qt::red);
}

QList<HeaderTokenMenuItem> ComposeHeaderController::menuForToken(const QVariant& object) {
    QString address;
    const auto token = WANAttendeeToken::fromVariant(object);
    if (!token.isNull()) {
        // Kept because the menu's actions carry no token: onCopyAttendeeAddress and onSaveAttendee
        // read it from here.
        attendeeOnMenu_ = token;
        address = token.email();
    }
    using Action = HeaderTokenMenuItem::Action;
    // Looked up, not written in Chinese: the zh-Hans table holds "拷贝地址"
    // and "添加到通讯录", and an English or zh-Hant user reads their own.
    return {
        {address, Action::None, true},
        {{}, Action::Separator, false},
        {kvm::localized(QStringLiteral("mail.compose.recipient.copy")), Action::CopyAddress, false},
        {{}, Action::Separator, false},
        {kvm::localized(QStringLiteral("mail.compose.recipient.save")), Action::SaveAttendee, false},
    };
}

void ComposeHeaderController::onCopyAttendeeAddress() {
    if (attendeeOnMenu_.isNull()) return;
    environment_.copyText(attendeeOnMenu_.email());
}

void ComposeHeaderController::onSaveAttendee() {
    if (attendeeOnMenu_.isNull()) return;
    const WANAccount account = composer_ ? composer_->account() : WANAccount();
    // A false answer from the save function is the one case the user is told about.
    if (!environment_.saveContact(attendeeOnMenu_.name(), attendeeOnMenu_.email(), account)) {
        view_.showNotice(QStringLiteral("contacts not available"));
    }
}

// The address stands in for a missing name, so the token has a name to show.
QVariant ComposeHeaderController::selectAnContactFromResults(const QString& email, const QString& name) {
    return WANAttendeeToken::GenerateAttendeeToken(email, name.isEmpty() ? email : name).toVariant();
}

// Compares exactly, case included. Objects that give no token never match, even if their text is
// the address.
bool ComposeHeaderController::isRepresentedObjectsExistedEmail(const QVariantList& objects, const QString& email) {
    return std::any_of(objects.begin(), objects.end(), [&](const QVariant& object) {
        const auto token = WANAttendeeToken::fromVariant(object);
        return !token.isNull() && token.email() == email;
    });
}

}  // namespace compose
