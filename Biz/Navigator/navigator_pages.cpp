/*
 * Decides which panes the navigator shows and remembers the page and the pane widths in a settings
 * store, while a `NavigatorView` does the drawing. Page changes go through `showPage`, which
 * records the page, hands the view its panes and then emits `pageShown`. Both showing and width
 * saving take the pane list from `panesOf`, so widths are matched to panes by position. The store
 * may be null: nothing is then remembered and panes open at their presets. Send reports drive a
 * separate display, whose only state here is whether the icon loops.
 */
#include "Biz/Navigator/navigator_pages.h"

#include <algorithm>
#include <limits>

#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"

namespace biz {

namespace {

// The number a text begins with, after white space and a sign; 0 without
// digits, and the largest or smallest 64-bit number when it goes past them.
qint64 leadingInteger(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    const bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
    quint64 value = 0;
    constexpr quint64 kLimit = quint64(std::numeric_limits<qint64>::max());
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const quint64 digit = text[i].unicode() - u'0';
        // The value stops at 2^63, one past the largest signed number, and stays there. The test
        // against a tenth of that comes before the multiplication, so `value * 10 + digit` cannot
        // overflow 64 bits.
        value = value <= (kLimit + 1) / 10 ? std::min(value * 10 + digit, kLimit + 1) : kLimit + 1;
    }
    // Only the stopped value 2^63 exceeds the limit. It is answered directly, since it has no
    // positive signed counterpart to negate.
    if (negative) return value > kLimit ? std::numeric_limits<qint64>::min() : -qint64(value);
    return qint64(std::min(value, kLimit));
}

}  // namespace

NavigatorPages::PaneWidth NavigatorPages::paneWidth(Pane pane) {
    switch (pane) {
    case Pane::MailFolders: return {"kKVMMainWindowMailFolderViewWidth", 160};
    case Pane::MailSessions: return {"kKVMMainWindowMailSessionViewWidth", 300};
    // The reader and the invitation list share one key, so a width saved with either in place
    // serves both.
    case Pane::MailReader:
    case Pane::MailInvitations: return {"kKVMMainWindowMailMailViewWidth", 560};
    case Pane::CalendarFolders: return {"kKVMMainWindowCalendarFolderViewWidth", 160};
    case Pane::CalendarDetail: return {"kKVMMainWindowCalendarDetailViewWidth", 860};
    case Pane::ContactFolders: return {"kKVMMainWindowContactFolderViewWidth", 160};
    case Pane::ContactList: return {"kKVMMainWindowContactListViewWidth", 300};
    case Pane::ContactDetail: return {"kKVMMainWindowContactDetailViewWidth", 560};
    case Pane::WebContacts: return {"kKVMMainWindowWebcontactDetailViewWidth", 1020};
    }
    return {"", 0};
}

const QList<NavigatorPages::NavigationKey>& NavigatorPages::navigationKeys() {
    static const QList<NavigationKey> keys{{"values.HotKey.Nav.New", "Ctrl+N"},
                                           {"values.HotKey.Nav.Search", "Ctrl+F"},
                                           {"values.HotKey.Nav.Mail", "Ctrl+1"},
                                           {"values.HotKey.Nav.Calendar", "Ctrl+2"},
                                           {"values.HotKey.Nav.Contact", "Ctrl+3"}};
    return keys;
}

bool NavigatorPages::wantsNavigator(const UISettingCenter& settings) {
    return settings.settingWithKey(QString::fromLatin1(kFormKey)).toString() == QLatin1String(kNavigatorForm);
}

QString NavigatorPages::text(const char* key) { return kvm::localized(QString::fromLatin1(key)); }

NavigatorPages::NavigatorPages(NavigatorView& view, std::shared_ptr<QSettings> store, Hooks hooks, QObject* parent)
    : QObject(parent), view_(view), store_(std::move(store)), hooks_(std::move(hooks)) {}

void NavigatorPages::registerNavigationKeys() {
    // The mark is only read here, not set: until something else writes it, each call writes the
    // keys again.
    if (!store_ || store_->contains(QString::fromLatin1(kInitialisedKey))) return;
    for (const NavigationKey& key : navigationKeys())
        store_->setValue(QString::fromLatin1(key.keyPath), QString::fromLatin1(key.sequence));
    store_->sync();
}

void NavigatorPages::restore() {
    const QString key = QString::fromLatin1(kCurrentPageKey);
    if (!store_ || !store_->contains(key)) {
        showPage(Mail);
        return;
    }
    // Read as far as the text is a number, and as 0 without one: a text the
    // window cannot read shows the mail page, never a window without a page.
    // A negative number is kept as the unsigned page it makes, no page.
    current_ = static_cast<quint64>(leadingInteger(store_->value(key).toString()));
    // Text such as "2abc" shows the contacts page, and `showPage` stores it back as "2". With "7"
    // the current type stays 7 and no page is shown; `createNew` and `writeWidths` then do
    // nothing.
    if (current_ <= WebContacts) showPage(current_);
}

double NavigatorPages::storedWidth(Pane pane) const {
    const PaneWidth width = paneWidth(pane);
    if (!store_) return width.preset;
    bool ok = false;
    const double stored = store_->value(QString::fromLatin1(width.key)).toDouble(&ok);
    // A missing, unreadable, zero or negative width falls back to the preset, so a pane never
    // opens with no width from a bad entry.
    return ok && stored > 0 ? stored : width.preset;
}

QList<NavigatorPages::Pane> NavigatorPages::panesOf(quint64 page) const {
    switch (page) {
    case Mail:
        return {Pane::MailFolders, Pane::MailSessions,
                detail_ == 1 && invitationMade_ ? Pane::MailInvitations : Pane::MailReader};
    case Calendar: return {Pane::CalendarFolders, Pane::CalendarDetail};
    case Contacts: return {Pane::ContactFolders, Pane::ContactList, Pane::ContactDetail};
    case WebContacts: return {Pane::WebContacts};
    default: return {};
    }
}

void NavigatorPages::showPage(quint64 page) {
    if (page > WebContacts) return;
    // Set before the view is called, so that whatever runs in response to the new panes or to the
    // signal already sees the new page.
    current_ = page;
    if (store_) store_->setValue(QString::fromLatin1(kCurrentPageKey), QString::number(page));
    view_.showPanes(panesOf(page));
    view_.setCheckedPage(int(page));
    emit pageShown(page);
}

void NavigatorPages::panesResized() {
    // Moves during the wait need no timer of their own, since the widths are read from the view
    // when the save fires. A move after that starts a new wait.
    if (saveScheduled_) return;
    saveScheduled_ = true;
    // The page current when the save fires is the one written.
    kvm::uiClock().schedule(kSaveDelayMs, this, [this] {
        saveScheduled_ = false;
        writeWidths();
    });
}

void NavigatorPages::writeWidths() {
    if (!store_ || current_ > WebContacts) return;
    const QList<Pane> panes = panesOf(current_);
    const QList<double> widths = view_.paneWidths();
    // Stops at the shorter list, so a view that reports fewer or more widths than the page has
    // panes cannot cause a read past either end.
    for (int i = 0; i < panes.size() && i < widths.size(); ++i)
        store_->setValue(QString::fromLatin1(paneWidth(panes[i]).key), float(widths[i]));
    store_->sync();
}

void NavigatorPages::sessionSelected(const Session* session) {
    if (current_ != Mail) return;
    // Only a top-level session of type 1 counts, and only while the helper hook is set and answers
    // true. No session at all falls through to the reading pane.
    const bool invitation = session && session->bizType == 1 && session->parentSessionId.isEmpty() &&
                            hooks_.calendarHelperEnable && hooks_.calendarHelperEnable();
    if (invitation) {
        // From one invitation to the next the pane is left alone: after choosing A and then B,
        // `invitationSessionId()` is still A.
        if (detail_ == 1) return;
        detail_ = 1;
        // The list made for the first invitation serves every later one.
        if (!invitationMade_) {
            invitationMade_ = true;
            invitationSession_ = session->sessionId;
        }
        view_.replaceLastPane(Pane::MailInvitations);
        return;
    }
    if (detail_ != 0) {
        detail_ = 0;
        view_.replaceLastPane(Pane::MailReader);
    }
}

void NavigatorPages::sessionListEmpty() {
    // The pane is swapped only when the invitation list is up, so an emptied list does not replace
    // a reader already in place.
    if (current_ != Mail || detail_ == 0) return;
    detail_ = 0;
    view_.replaceLastPane(Pane::MailReader);
}

void NavigatorPages::pushSessionSelected() {
    // On the mail page already, nothing is shown again and the detail pane keeps its present form.
    if (current_ != Mail) showPage(Mail);
}

void NavigatorPages::createNew() {
    switch (current_) {
    case Mail: createNewMail(); break;
    case Calendar: createNewCalendar(); break;
    case Contacts:
    case WebContacts: createNewContact(); break;
    default: break;
    }
}

void NavigatorPages::createNewMail() {
    if (hooks_.createNewMail) hooks_.createNewMail();
}

void NavigatorPages::createNewCalendar() {
    if (hooks_.createNewCalendar) hooks_.createNewCalendar();
}

void NavigatorPages::createNewContact() {
    if (hooks_.createNewContact) hooks_.createNewContact();
}

void NavigatorPages::sendProgress(qint64 currentBytes, qint64 totalBytes, qint32 index, qint32 waitings) {
    // The fraction is cut off: 1 of 3 bytes gives 33. A total of zero or less gives 0 instead of a
    // division by zero.
    const int percent = totalBytes > 0 ? int(float(currentBytes) * 100.0f / float(totalBytes)) : 0;
    QString label = text("mail.send.progress");
    // The index counts from 0, so index 0 of 3 waiting puts "(1/3)" before the label; a single
    // send has no counter.
    if (waitings > 1) label = QStringLiteral("(%1/%2)").arg(index + 1).arg(waitings) + label;
    view_.showSendProgress(percent, label);
    // Reports come repeatedly during a send; the flag starts the icon once until `sendFinished`
    // clears it.
    if (!iconLooping_) {
        iconLooping_ = true;
        view_.setSendIconLooping(true);
    }
}

void NavigatorPages::sendFinished(bool success, bool isDraft, qint32 index, qint32 waitings) {
    const QString toast = success ? text(isDraft ? "mail.draft.save.sucess" : "mail.send.success")
                                  : text(isDraft ? "mail.draft.save.fail" : "mail.send.fail");
    // With two waiting, index 0 has more to come and index 1 is the last.
    const bool more = index < waitings - 1;
    // A success in mid-batch only shows its toast. A failure there also changes the label, and in
    // both cases the icon goes on looping.
    if (success && more) {
        view_.showToast(true, toast);
        return;
    }
    view_.setSendLabel(text(success ? "mail.send.success" : "mail.send.fail"), true);
    if (more) {
        view_.showToast(false, toast);
        return;
    }
    iconLooping_ = false;
    view_.setSendIconLooping(false);
    // The result and the text are captured by value because the timer fires long after this call
    // has returned.
    kvm::uiClock().schedule(kBatchEndDelayMs, this, [this, success, toast] {
        view_.fadeOutSendProgress();
        view_.showToast(success, toast);
    });
}

}  // namespace biz
