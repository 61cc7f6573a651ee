/*
 * Answers display questions about mail and conversation records by comparing folder row ids,
 * reading record fields and asking the modules for names, tags and folders. Function-local statics
 * hold what was installed, a folder lookup and an environment, and a further one holds that
 * environment with its gaps filled by the defaults. Folder tests run through `liesIn` to
 * `ridWithFolderType`; names and the current time come from the merged environment. These statics
 * are shared by the whole process and have no lock, so installing and reading must stay on the
 * same thread.
 */
#include "UI/Mail/Session/session_mail_rules.h"

#include <QDateTime>
#include <algorithm>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "bridge/assistant/wan_display_name.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_tag.h"
#include "bridge/runtime/wan_runtime_constants.h"

namespace kvm {

namespace {

// Starts out empty, which `ridWithFolderType` takes as the sign to use the shared folder-type map.
// Being local to the function, it is built on first use, whatever the start-up order of other
// statics.
FolderRidLookup& installedLookup() {
    static FolderRidLookup lookup;
    return lookup;
}

MailRulesEnvironment& installedMailRulesEnvironment() {
    static MailRulesEnvironment environment;
    return environment;
}

// Any domain: contacts, the organisation and the service's names.
constexpr qint32 kRulesAllMatchDomains = 255;

// The placeholder does three jobs: it is the answer without a module, account or address, the
// fallback name handed to the cache, and the answer when the cache returns an empty text. Only the
// memory cache is read here; `matchDisplayNames` is the call that has it filled.
QString defaultDisplayName(const WANAttendee& attendee) {
    auto module = WANDisplayNameModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    const QString placeholder =
        account ? rowPlaceholderName(attendee, {account->email(), account->masterAccount()}, account->nickname())
                : placeholderDisplayName(attendee);
    if (!module || !account || attendee.email().isEmpty()) return placeholder;
    const QString cached = module->displayNameFromMemoryCache(attendee.email(), placeholder, kRulesAllMatchDomains, *account);
    return cached.isEmpty() ? placeholder : cached;
}

// No module, no account and an unknown value all give an empty optional, so a caller can't tell
// these cases apart.
std::optional<RowTag> defaultTagWithValue(const QString& value) {
    auto module = WANMailModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    if (!module || !account) return std::nullopt;
    const WANTag tag = module->getTagWithTagValue(value, *account);
    if (tag.isNull()) return std::nullopt;
    return RowTag{tag.tagValue(), tag.tagName(), static_cast<qint32>(tag.tagType()), tag.tagColor()};
}

std::optional<QString> defaultFolderDisplayName(quint64 folderRid) {
    auto module = WANFolderModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    if (!module || !account) return std::nullopt;
    const WANFolder folder = module->folderWithFolderRid(*account, static_cast<qint64>(folderRid));
    if (folder.isNull()) return std::nullopt;
    // As the sidebar names it: a system folder in the interface's language.
    return mailsession::displayName(folder).value_or(folder.name());
}

// The mail is looked up by row id within the conversation's own context, so a conversation without
// one yields a null mail before any lookup.
WANMail defaultLatestSentMail(const WANSession& session) {
    const GemContext context = session.context();
    if (context.isNull()) return {};
    return WANMail::objectWithRID(session.lastestSentMailRID(), context);
}

// Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5 s, where an integer division would
// give 1.
double defaultNow() { return static_cast<double>(date::now().toMSecsSinceEpoch()) / 1000.0; }

// A negative row id means that the account has no such folder. Without the `rid >= 0` test, a mail
// whose folder id turns into -1 in the signed cast would count as lying in a folder that doesn't
// exist.
bool liesIn(const WANMail& mail, qint32 type) {
    if (mail.isNull()) return false;
    const qint64 rid = ridWithFolderType(type);
    return rid >= 0 && static_cast<qint64>(mail.folderRID()) == rid;
}

}  // namespace

qint64 ridWithFolderType(qint32 type) {
    const FolderRidLookup& lookup = installedLookup();
    // The folder-type map keeps each system folder's row id once found.
    return lookup ? lookup(type) : mailsession::FolderTypeRidMap::shared().ridWithFolderType(type);
}

// Takes effect with the next folder test, because `ridWithFolderType` reads the installed lookup
// on each call.
void setFolderRidLookup(FolderRidLookup lookup) { installedLookup() = std::move(lookup); }

// Compares whole values, not parts of them: {"3", "1"} gives 1, while {"10"} gives 0.
quint64 flagTypeFromTags(const QStringList& tags) { return tags.contains(QStringLiteral("1")) ? 1 : 0; }

bool mailIsDraft(const WANMail& mail) { return liesIn(mail, kFolderTypeDrafts); }

bool mailIsOutbox(const WANMail& mail) { return liesIn(mail, kFolderTypeOutbox); }

bool mailIsSent(const WANMail& mail) { return liesIn(mail, kFolderTypeSent); }

bool mailHasRedFlag(const WANMail& mail) {
    if (mail.isNull()) return false;
    const QStringList tags = mail.tags();
    return !tags.isEmpty() && flagTypeFromTags(tags) == 1;
}

namespace {
// The installed environment with the defaults in its empty members.
MailRulesEnvironment& mergedEnvironment() {
    static MailRulesEnvironment merged;
    return merged;
}
// Copies each function, so the merged environment doesn't follow later changes to the installed
// one by itself; this must run again after each of them. Each member is chosen separately, so a
// test can replace the clock alone and keep the other defaults.
void mergeEnvironment() {
    const MailRulesEnvironment& given = installedMailRulesEnvironment();
    MailRulesEnvironment& merged = mergedEnvironment();
    merged.displayName = given.displayName ? given.displayName : defaultDisplayName;
    merged.tagWithValue = given.tagWithValue ? given.tagWithValue : defaultTagWithValue;
    merged.folderDisplayName = given.folderDisplayName ? given.folderDisplayName : defaultFolderDisplayName;
    merged.latestSentMail = given.latestSentMail ? given.latestSentMail : defaultLatestSentMail;
    merged.now = given.now ? given.now : defaultNow;
}
}  // namespace

const MailRulesEnvironment& mailRulesEnvironment() {
    // `now` doubles as the mark that a merge has taken place: a merge always fills it, so it is
    // empty only before the first one. A new member of the environment needs its line in
    // `mergeEnvironment`, or it stays empty here.
    if (!mergedEnvironment().now) mergeEnvironment();
    return mergedEnvironment();
}

// The order matters, as the merge reads what was just installed. References handed out earlier by
// `mailRulesEnvironment` stay valid but now show the new functions. An environment with all
// members empty brings back every default.
void setMailRulesEnvironment(MailRulesEnvironment environment) {
    installedMailRulesEnvironment() = std::move(environment);
    mergeEnvironment();
}

WANAttendee attendeeOf(const QVariant& value) {
    return value.canConvert<WANAttendee>() ? value.value<WANAttendee>() : WANAttendee();
}

// Null attendees are dropped, so the result can be shorter than `values` and its positions needn't
// match.
QList<WANAttendee> attendeesOf(const QVariantList& values) {
    QList<WANAttendee> out;
    for (const QVariant& value : values) {
        const WANAttendee attendee = attendeeOf(value);
        if (!attendee.isNull()) out.push_back(attendee);
    }
    return out;
}

// A name of blanks counts as no name. With "@" at index 3 the first three characters of the
// address are returned, with "@" at index 0 an empty text, and without "@" the whole address.
QString placeholderDisplayName(const WANAttendee& attendee) {
    if (attendee.isNull()) return {};
    const QString name = attendee.name().trimmed();
    if (!name.isEmpty()) return name;
    const QString email = attendee.email();
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.left(at);
}

QString rowPlaceholderName(const WANAttendee& attendee, const QStringList& ownAddresses, const QString& ownName) {
    if (attendee.isNull()) return {};
    const QString email = attendee.email();
    const QString name = ownName.trimmed();
    // Both tests are needed: an empty address would equal an empty entry among the own addresses,
    // and an empty own name would leave the row blank instead of falling back to the address.
    if (!email.isEmpty() && !name.isEmpty()) {
        for (const QString& own : ownAddresses) {
            if (email.compare(own, Qt::CaseInsensitive) == 0) return name;
        }
    }
    return placeholderDisplayName(attendee);
}

QString attendeeDisplayName(const WANAttendee& attendee) {
    if (attendee.isNull()) return {};
    return mailRulesEnvironment().displayName(attendee);
}

// Each person becomes a map of one entry, from address to the name shown now. People without an
// address are skipped, and if nobody is left the other overload asks nothing.
void matchDisplayNames(const QList<WANAttendee>& people, QObject* receiver, std::function<void()> answered) {
    WANDisplayNameMaps addresses;
    for (const WANAttendee& person : people) {
        if (!person.isNull() && !person.email().isEmpty()) addresses.push_back({{person.email(), attendeeDisplayName(person)}});
    }
    matchDisplayNames(addresses, receiver, std::move(answered));
}

// On the early return `answered` is never called, so a caller can't count on it to finish a step
// that must always happen.
void matchDisplayNames(const WANDisplayNameMaps& addresses, QObject* receiver, std::function<void()> answered) {
    auto module = WANDisplayNameModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    if (addresses.isEmpty() || !module || !account) return;
    // The answer itself is not read: the module has filled its memory cache.
    module->matchDisplayNames(addresses, kRulesAllMatchDomains, *account, receiver,
                              WANMatchDisplayNamesCallbackImp::create(
                                  [answered = std::move(answered)](const WANDisplayNameMaps&) {
                                      // Calling an empty `std::function` throws, so a caller that
                                      // needs no answer may pass none.
                                      if (answered) answered();
                                  }));
}

// Folders are checked before age, and a folder the account lacks excludes nothing. Both times are
// in seconds: with now at 10000, a mail sent at 9400 is 600 old and still shows, one sent at 9399
// doesn't. A future date gives a negative age, which passes.
bool mailShouldShowNotification(const WANMail& mail) {
    if (mail.isNull()) return false;
    for (const qint32 type : {kFolderTypeTrash, kFolderTypeSpam, kFolderTypeDrafts, kFolderTypeSent}) {
        if (liesIn(mail, type)) return false;
    }
    return mailRulesEnvironment().now() - static_cast<double>(mail.sendDate()) <= 600.0;
}

bool mailShouldShowSendError(const WANMail& mail) { return mailIsOutbox(mail) && mail.sendErrorCode() != 0; }

// The message stored with the mail wins over its code. A code without a case below, 0 included,
// keeps the default key, so a mail that isn't null gets a text to look up even for codes added
// later.
QString mailSendErrorDesc(const WANMail& mail) {
    if (mail.isNull()) return {};
    if (!mail.sendErrorMsg().isEmpty()) return mail.sendErrorMsg();
    const char* key = "mail.send.error.default";
    switch (mail.sendErrorCode()) {
        case WANBizCommonErrorCodeRecipientUnavailable: key = "mail.send.error.recipient_unavailable"; break;
        case WANBizCommonErrorCodeAttachmentIllegal: key = "mail.send.error.attachment_illegal"; break;
        case WANBizCommonErrorCodeSenderAbnormal: key = "mail.send.error.sender_abnormal"; break;
        case WANBizCommonErrorCodeSenderIllegal: key = "mail.send.error.sender_illegal"; break;
        case WANBizCommonErrorCodeParamMismatch: key = "mail.send.error.param_mismatch"; break;
        case WANBizCommonErrorCodeAttachmentTooLarge: key = "mail.send.error.attachment_toolarge"; break;
        case WANBizCommonErrorCodeMailTooLarge: key = "mail.send.error.mail_toolarge"; break;
        default: break;
    }
    return localized(QString::fromLatin1(key));
}

bool mailShouldShowSecurityTip(const WANMail& mail) {
    if (mail.isNull() || mailIsOutbox(mail) || mailIsDraft(mail)) return false;
    // Warning of an absent on-behalf sender (empty, or the service's "NULL")
    // would mark every ordinary mail as sent for "NULL", a plainly wrong
    // warning: only a named one other than the mail's own warns.
    const QString& mailfrom = mail.mailfrom();
    // Upper-casing first makes "null" and "Null" count as absent too.
    if (mailfrom.isEmpty() || mailfrom.toUpper() == QLatin1String("NULL")) return false;
    return mailfrom != attendeeOf(mail.sender()).email();
}

namespace {
// The texts go with the warning, which an absent sender never gets: such
// a sender is left out rather than written as "NULL".
QString withMailFrom(const WANMail& mail, const char* key) {
    // A null mail is formatted with an empty sender as well, so both texts can be asked for
    // without testing the mail first.
    const QString mailfrom = mail.isNull() ? QString() : mail.mailfrom();
    return localized(QString::fromLatin1(key)).arg(mailfrom.toUpper() == QLatin1String("NULL") ? QString() : mailfrom);
}
}  // namespace

QString mailSecurityTip(const WANMail& mail) { return withMailFrom(mail, "mail.detail.send_from_format"); }

QString mailSecurityComment(const WANMail& mail) { return withMailFrom(mail, "mail.detail.send_from_comment_format"); }

QString mailSenderName(const WANMail& mail) {
    if (mail.isNull()) return {};
    const WANAttendee sender = attendeeOf(mail.sender());
    return sender.isNull() ? QString() : attendeeDisplayName(sender);
}

// Strips one prefix per round until none is left: "Re: Fwd: Plan" becomes "Fwd: Plan", then
// "Plan". The loop ends because each prefix has a length, so the text shrinks every round. No
// prefix is the beginning of another, so their order in the list has no effect. Letter case must
// match, and a subject made of prefixes alone ends up empty.
QString subjectWithoutPrefixes(const QString& subject) {
    static const QStringList prefixes = {QStringLiteral("回复："), QStringLiteral("Fwd:"), QStringLiteral("Re:"),
                                         QStringLiteral("答复："), QStringLiteral("Fw:")};
    QString text = subject;
    for (;;) {
        const auto found = std::find_if(prefixes.begin(), prefixes.end(),
                                        [&](const QString& prefix) { return text.startsWith(prefix); });
        if (found == prefixes.end()) return text;
        text = text.mid(found->size()).trimmed();
    }
}

QString sessionDisplaySubject(const WANSession& session) {
    return session.isNull() ? QString() : subjectWithoutPrefixes(session.subject());
}

}  // namespace kvm
