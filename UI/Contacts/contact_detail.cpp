/*
 * Fills a contact's detail page and carries out its buttons. A controller holds one contact with
 * its stored copy and its blocked entry, gathers personal, company and mail rows, and pushes
 * header, actions, unsent notice and rows into a view. It reaches the store and the service
 * through the callbacks of a ContactDetailSource; the last function binds those callbacks to the
 * bridge modules and the first account. Card and mail answers come back later, so they are checked
 * against the address on show before they land. A finished add, block, unblock, resend or drop
 * ends in a reload, which starts again from the stored copy.
 */
#include "UI/Contacts/contact_detail.h"

#include <algorithm>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsimage_zorvel.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/qxcity_icon_font.h"

#include <QPixmap>
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Contacts/contact_folder_list.h"
#include "UI/Contacts/contact_localization.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/account/login_values.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm {

namespace {

// An action has two words, the stem of its picture's name and the last part of its title's key,
// because they can differ: action 0 is "mail" in the picture and "sendmail" in the title.
struct ActionNames {
    const char* image;
    const char* title;
};

// The action number is the index, so the order here must match kActionGlyphs: 3 is "add" in one
// and "contact_add" in the other. Null for a number outside 0 to 7, which callers use as the test
// for "not a contact action".
const ActionNames* actionNames(int64_t action) {
    static const ActionNames names[] = {
        {"mail", "sendmail"}, {"star", "star"},       {"unstar", "unstar"},   {"add", "add"},
        {"edit", "edit"},     {"block", "block"},     {"unblock", "unblock"}, {"delete", "delete"},
    };
    if (action < 0 || action > 7) return nullptr;
    return &names[action];
}

ContactDetailRow fieldRow(const QString& title, const QString& value, int section) {
    ContactDetailRow row;
    row.title = title;
    row.value = value;
    row.section = section;
    return row;
}

}  // namespace

// `kept` picks the wording: true when the change stays in the local store although it was refused,
// false when the contact was not added at all. An empty message leaves the general text without
// the ": " part.
void postContactFailure(const QString& message, bool kept) {
    const QString text = localized(kept ? QStringLiteral("contact.save.refused") : QStringLiteral("contact.add.failed"));
    biz::NotificationBus::shared().post(QStringLiteral("kMailNotificationShowFailed"),
                                        {{QStringLiteral("msg"), message.isEmpty() ? text : text + QStringLiteral(": ") + message}});
}

namespace {

constexpr int kActionIconSide = 16;

// The icon font's glyph of each action (sendmail … delete), for a named
// image the application does not ship.
const char* const kActionGlyphs[] = {"mail", "star", "folder_un_favoriate", "contact_add",
                                     "edit", "refuse", "accept",             "delete"};

// `action` must lie in 0 to 7, since kActionGlyphs is indexed without a check; the table builder
// below keeps to that range. The shipped picture wins, and the glyph is drawn only when there is
// none, darker while pressed (0.2 grey against 0.4).
QIcon actionIcon(int64_t action, bool pressed) {
    const QString name = contactActionImage(action, pressed);
    QImage image = string::namedImage(name);
    if (image.isNull()) {
        image = icon::imageWithIconName(QString::fromLatin1(kActionGlyphs[action]), kActionIconSide,
                                        pressed ? QColor::fromRgbF(0.2f, 0.2f, 0.2f) : QColor::fromRgbF(0.4f, 0.4f, 0.4f));
    }
    if (image.isNull()) return QIcon();
    // Drawn at twice the size so that the 16-point picture stays sharp.
    return QIcon(QPixmap::fromImage(image::resizeImageWithSize(image, QSize(2 * kActionIconSide, 2 * kActionIconSide))));
}

struct ActionTables {
    QIcon images[8], pressed[8];
    QString titles[8];
};

// Built once, on the first call, and kept until the program ends. The icons are pixmaps, so that
// first call has to come after the GUI application exists. The titles keep the language that was
// in force at that moment.
const ActionTables& actionTables() {
    static const ActionTables tables = [] {
        ActionTables t;
        for (int64_t action = 0; action < 8; ++action) {
            t.images[action] = actionIcon(action, false);
            t.pressed[action] = actionIcon(action, true);
            t.titles[action] =
                localized(QStringLiteral("contact.detail.menu.") + QString::fromLatin1(actionNames(action)->title));
        }
        return t;
    }();
    return tables;
}

}  // namespace

// Numbers outside 0 to 7 share the title "More"; the test comes first because the tables hold
// eight entries.
QString contactActionTitle(int64_t action) {
    if (!actionNames(action)) return QStringLiteral("More");
    return actionTables().titles[action];
}

// The contact actions come from the cached table; other numbers, such as that of the "more"
// button, are left to the base class.
QIcon KVMContactActionButtons::imageForAction(int64_t action) {
    return actionNames(action) ? actionTables().images[action] : KVMActionButtons::imageForAction(action);
}

QIcon KVMContactActionButtons::highlightedImageForAction(int64_t action) {
    return actionNames(action) ? actionTables().pressed[action] : KVMActionButtons::highlightedImageForAction(action);
}

QString KVMContactActionButtons::titleForAction(int64_t action) { return contactActionTitle(action); }

// Action 0 pressed gives "function_mail_press". 10000 is the "more" button, which has no entry in
// the name table; any other unknown number gives an empty string.
QString contactActionImage(int64_t action, bool pressed) {
    const ActionNames* names = actionNames(action);
    if (!names) return action == 10000 ? QString::fromLatin1(pressed ? "function_more_press" : "function_more_normal")
                                       : QString();
    return QStringLiteral("function_") + QString::fromLatin1(names->image) +
           QString::fromLatin1(pressed ? "_press" : "_normal");
}

// Four buttons are visible in every case; the second and third change with the state. A stored
// contact with an address that is not blocked gets send, edit, block and delete, with only the
// star in the disabled list. Without a contact the four are shown but disabled.
ContactActionState contactDetailActions(bool hasContact, bool hasEmail, bool stored, bool blocked) {
    ContactActionState state;
    if (!hasContact) {
        state.visible = {kContactActionSendMail, kContactActionAdd, kContactActionBlock, kContactActionDelete};
        state.disabled = state.visible;
    } else {
        state.visible = {kContactActionSendMail, stored ? kContactActionEdit : kContactActionAdd,
                         hasEmail && blocked ? kContactActionUnblock : kContactActionBlock, kContactActionDelete};
        // This assignment replaces the list, so it has to come before the appends below. Unblock
        // needs no entry here, because without an address the visible button is always block.
        if (!hasEmail) state.disabled = {kContactActionSendMail, kContactActionBlock};
        if (!stored) state.disabled.append(kContactActionDelete);
    }
    state.disabled.append(kContactActionStar);
    return state;
}

// The order of the table is the order on the page. A null card gives no rows, which is how a
// failed request empties the section.
QList<ContactDetailRow> contactCompanyRows(const WANCompanyContact& card) {
    QList<ContactDetailRow> rows;
    if (card.isNull()) return rows;
    const QList<std::pair<const char*, QString>> fields = {
        {"jobTitle", card.jobTitle()}, {"workNo", card.workNo()}, {"departmentName", card.departmentName()},
        {"mobile", card.mobile()},     {"name", card.name()},     {"nickName", card.nickName()}};
    for (const auto& [word, value] : fields) {
        if (!value.isEmpty()) {
            rows.append(fieldRow(KVMContactLocalization::label(QString::fromLatin1(word)), value, ContactDetailRow::Company));
        }
    }
    return rows;
}

// Address and mobile come first, then the contact's extra fields in the order the source returns
// them. Empty values get no row, and the words go through the label lookup.
QList<ContactDetailRow> contactPersonalRows(const WANContact& contact, const ContactDetailSource& source) {
    QList<ContactDetailRow> rows;
    if (contact.isNull()) return rows;
    const auto row = [&](const QString& word, const QString& value) {
        if (!value.isEmpty()) rows.append(fieldRow(KVMContactLocalization::label(word), value, ContactDetailRow::Personal));
    };
    row(QStringLiteral("email"), contact.email());
    row(QStringLiteral("mobile"), contact.mobile());
    if (source.extendList) {
        for (const WANBadKeyValue& field : source.extendList(contact)) row(field.key(), field.value());
    }
    return rows;
}

// `current` is asked when the answer arrives, not when the request leaves, so a page that has
// moved on drops it. A failure comes through the same `done` as a null card. With no address or no
// fetch callback, `done` is never called.
void fetchContactCard(const ContactDetailSource& source, const QString& email,
                      std::function<bool(const QString& email)> current,
                      std::function<void(const WANCompanyContact& card)> done) {
    if (email.isEmpty() || !source.fetchCard) return;
    source.fetchCard(
        email,
        [current, done](const QString& address, const WANCompanyContact& card) {
            if (current(address)) done(card);
        },
        [current, done](const QString& address) {
            if (current(address)) done(WANCompanyContact());
        });
}

// Puts a header row before each part that has rows and skips empty parts whole. Two personal rows,
// no company rows and three mails give 1 + 2 + 1 + 3 = 7 rows. The row numbers of the view count
// in this flat list, headers included.
QList<ContactDetailRow> contactDetailRows(const QList<ContactDetailRow>& personal,
                                          const QList<ContactDetailRow>& company,
                                          const QList<ContactDetailRow>& mails) {
    QList<ContactDetailRow> rows;
    const auto section = [&](const QList<ContactDetailRow>& part, const char* key) {
        if (part.isEmpty()) return;
        rows.append(fieldRow(localized(QString::fromLatin1(key)), QString(), ContactDetailRow::Header));
        rows.append(part);
    };
    section(personal, "contact.detail.personal.info");
    section(company, "contact.detail.company.info");
    section(mails, "contact.detail.between.mail");
    return rows;
}

// With no stored row or nothing unsent the notice stays empty, and runUnsentStep takes an empty
// text to mean that there is nothing to resend or drop.
ContactUnsentNotice contactUnsentNotice(const WANContact& stored, bool busy) {
    ContactUnsentNotice notice;
    if (stored.isNull() || stored.unsentChange() == 0) return notice;
    // 1: the service never had the contact; anything else: an edit of it.
    const bool created = stored.unsentChange() == 1;
    notice.text = localized(created ? QStringLiteral("contact.detail.unsent.create")
                                    : QStringLiteral("contact.detail.unsent.update"));
    if (!stored.unsentReason().isEmpty()) notice.text += QStringLiteral(": ") + stored.unsentReason();
    notice.resend = localized(QStringLiteral("contact.detail.unsent.resend"));
    notice.drop = localized(created ? QStringLiteral("contact.detail.unsent.discard")
                                    : QStringLiteral("contact.detail.unsent.drop"));
    notice.busy = busy;
    return notice;
}

ContactDetailController::ContactDetailController(ContactDetailView& view, ContactDetailSource source, QObject* parent)
    : QObject(parent), view_(view), source_(std::move(source)) {}

// The busy flag belongs to the contact shown before, so it is cleared; otherwise a step still
// running there would keep this contact's resend and drop shut.
void ContactDetailController::setContact(const WANContact& contact) {
    contact_ = contact;
    unsentBusy_ = false;
    reload();
}

// Shows what is known locally at once and lets the answers replace it section by section. The
// order matters: the stored copy decides the address, and the address decides the blocked entry,
// the header and both requests.
void ContactDetailController::reload() {
    // An older search for the same address would pass the address check, so it is cancelled rather
    // than left to that check.
    if (lastSearch_) lastSearch_->cancel();
    lastSearch_.reset();
    stored_ = WANContact();
    blocked_ = WANContact();
    if (!contact_.isNull() && source_.storedCopy) stored_ = source_.storedCopy(contact_);
    // The stored copy first: its address is the one shown and looked up.
    if (!stored_.isNull()) contact_ = stored_;
    const QString email = contact_.isNull() ? QString() : contact_.email();
    if (!email.isEmpty() && source_.blockedEntry) blocked_ = source_.blockedEntry(email);
    // Emptied before any source is asked, so a contact without an address, which starts no
    // request, does not keep the rows of the one before.
    personal_.clear();
    company_.clear();
    mails_.clear();
    // Follows the lookup above, since the watch is bound to the row id of stored_.
    watchStored();
    view_.showHeader(contact_.isNull() ? QString() : contact_.displayName(), email);
    if (!contact_.isNull()) {
        personal_ = contactPersonalRows(contact_, source_);
        if (!email.isEmpty()) {
            if (source_.cachedCard) company_ = contactCompanyRows(source_.cachedCard(email));
            QPointer<ContactDetailController> self(this);
            // The guard is tested first because an answer may outlive the controller. The
            // addresses are compared exactly, case included.
            const auto current = [self](const QString& address) {
                return self && !self->contact_.isNull() && self->contact_.email() == address;
            };
            // A failed request takes the cached rows away too.
            fetchContactCard(source_, email, current, [self](const WANCompanyContact& card) {
                // `self` needs no test of its own here: fetchContactCard calls this only after
                // `current` has returned true, and `current` includes that test.
                self->company_ = contactCompanyRows(card);
                self->refresh();
            });
            if (source_.mailsBetween) {
                lastSearch_ = source_.mailsBetween(
                    email,
                    [self, current](const QString& address, const QList<WANMail>& mails) {
                        if (!current(address)) return;
                        self->mails_.clear();
                        // At most ten mails are shown, even if the source hands over more. The row
                        // carries the mail itself, which rowActivated later opens.
                        for (const WANMail& mail : mails.mid(0, 10)) {
                            ContactDetailRow row{mail.subject(), mail.brief(), ContactDetailRow::Mail, mail.sendDate(),
                                                 mail};
                            self->mails_.append(row);
                        }
                        self->refresh();
                    },
                    [self, current](const QString& address) {
                        // A failed search empties only the mail section; the personal and company
                        // rows stay.
                        if (!current(address)) return;
                        self->mails_.clear();
                        self->refresh();
                    });
            }
        }
    }
    // Also runs for a null contact, so the page then shows the disabled buttons and an empty list.
    refresh();
}

// Derives all it shows from the current fields, so it can be called after any one of them has
// changed. rows_ is kept as the list on show, because rowActivated looks its row number up there.
void ContactDetailController::refresh() {
    view_.showActions(contactDetailActions(!contact_.isNull(), !contact_.isNull() && !contact_.email().isEmpty(),
                                           stored(), blocked()));
    showUnsent();
    rows_ = contactDetailRows(personal_, company_, mails_);
    view_.showRows(rows_);
}

// unsent_ keeps what was last shown: storedChanged compares against it and runUnsentStep reads it
// to see whether a notice is up.
void ContactDetailController::showUnsent() {
    unsent_ = contactUnsentNotice(stored_, unsentBusy_);
    view_.showUnsent(unsent_);
}

// Reloads of the same row keep the running watch; only a different row id replaces it. Row id 0
// stands for no stored copy and leaves nothing watched.
void ContactDetailController::watchStored() {
    const quint64 rid = stored_.isNull() ? 0 : stored_.rid();
    if (rid == watchedRid_) return;
    // Set first: a watch may report its first look at once.
    watchedRid_ = rid;
    watched_.reset();
    if (rid == 0 || !source_.watch) return;
    QPointer<ContactDetailController> self(this);
    watched_ = source_.watch(stored_, [self] {
        if (self) self->storedChanged();
    });
}

// Compares three things: whether a row exists, its row id and its unsent notice. When the service
// has taken a change and the notice disappears, for example, the page reloads. The current busy
// flag goes into the comparison so that it does not count as a change by itself.
void ContactDetailController::storedChanged() {
    if (contact_.isNull() || !source_.storedCopy) return;
    const WANContact fresh = source_.storedCopy(contact_);
    // Only what the page shows of the row reloads it: a reload asks the
    // service for the card and the mails again.
    if (fresh.isNull() == stored_.isNull() && fresh.rid() == stored_.rid() &&
        contactUnsentNotice(fresh, unsentBusy_) == unsent_) {
        return;
    }
    reload();
}

// The common frame of resend and drop. One step runs at a time, and either outcome clears the busy
// flag and reloads. A step must therefore call one of its two callbacks, or the notice stays busy
// until another contact is set.
void ContactDetailController::runUnsentStep(const ContactDetailSource::UnsentStep& step,
                                            std::function<void(const QString& message)> said) {
    if (stored_.isNull() || unsent_.text.isEmpty() || unsentBusy_ || !step) return;
    unsentBusy_ = true;
    showUnsent();
    QPointer<ContactDetailController> self(this);
    const auto ended = [self] {
        if (!self) return;
        self->unsentBusy_ = false;
        self->reload();
    };
    step(stored_, ended, [ended, said = std::move(said)](const QString& message) {
        // The message goes out even when the controller is already gone, as the callbacks passed
        // in below use nothing of it; only the reload depends on the guard.
        said(message);
        ended();
    });
}

// Passes true because a refused resend leaves the change in the store, so the wording is that of a
// kept contact.
void ContactDetailController::resendChange() {
    runUnsentStep(source_.resend, [](const QString& message) { postContactFailure(message, true); });
}

void ContactDetailController::dropChange() {
    runUnsentStep(source_.drop, [](const QString& message) {
        const QString text = localized(QStringLiteral("contact.detail.unsent.dropFailed"));
        biz::NotificationBus::shared().post(
            QStringLiteral("kMailNotificationShowFailed"),
            {{QStringLiteral("msg"), message.isEmpty() ? text : text + QStringLiteral(": ") + message}});
    });
}

// The allowed actions are worked out anew from the current fields, not taken from what the view
// last drew.
void ContactDetailController::perform(int64_t action) {
    const ContactActionState state =
        contactDetailActions(!contact_.isNull(), !contact_.isNull() && !contact_.email().isEmpty(), stored(), blocked());
    // A hidden or disabled action (a stale press) does nothing.
    if (!state.visible.contains(action) || state.disabled.contains(action)) return;
    QPointer<ContactDetailController> self(this);
    // The reload looks the stored copy up again, which is what turns the add button into edit
    // after an add, or block into unblock.
    const auto again = [self] {
        if (self) self->reload();
    };
    switch (action) {
    case kContactActionSendMail:
        if (source_.compose) {
            source_.compose(contact_.email(), contact_.displayName().isEmpty() ? contact_.email() : contact_.displayName());
        }
        break;
    case kContactActionAdd:
        if (source_.add) {
            // Shared by the two callbacks, because both may run: the local write succeeds, then
            // the service refuses. The failure then finds true and says that the contact was kept
            // but refused; a failure before the write finds false and says that adding failed.
            auto written = std::make_shared<bool>(false);
            source_.add(
                contact_,
                [again, written] {
                    *written = true;
                    again();
                },
                [again, written](const QString& message) {
                    postContactFailure(message, *written);
                    again();
                });
        }
        break;
    case kContactActionEdit:
        if (source_.edit) source_.edit(contact_);
        break;
    case kContactActionBlock:
        if (source_.block) source_.block(contact_, again);
        break;
    case kContactActionUnblock:
        // Takes the blacklist's own entry, not the contact on the page, since that entry is the
        // row to delete.
        if (source_.unblock) source_.unblock(blocked_, again);
        break;
    case kContactActionDelete:
        // No callback reports the end of the removal; the page learns of it from the watch on the
        // stored row.
        if (source_.remove) source_.remove(contact_);
        break;
    default: break;
    }
}

// Header and field rows do nothing when activated. The range test covers a row number from a
// longer list shown earlier.
void ContactDetailController::rowActivated(int row) {
    if (row < 0 || row >= rows_.size() || rows_[row].section != ContactDetailRow::Mail) return;
    if (source_.openMail) source_.openMail(rows_[row].mail);
}

namespace {

// Made anew in each callback, so the modules and the first account are those of the moment of the
// call. ok() must be tested before `account` is dereferenced.
struct Bridge {
    std::shared_ptr<WANContactModule> contacts = WANContactModule::GetInstance();
    std::shared_ptr<WANFolderModule> folders = WANFolderModule::GetInstance();
    std::optional<WANAccount> account = sdkContext().firstAccount();
    bool ok() const { return contacts && folders && account; }
};

// The writable copy a screen stores: pinyin forms and section letter from
// the name, the display name = the name.
WANMutableContact writableCopy(const WANContact& contact, const WANFolder& folder) {
    WANMutableContact copy = contact.mutableCopy();
    copy.setFolderRID(folder.isNull() ? 0 : folder.rid());
    setContactNameForms(copy);
    return copy;
}

}  // namespace

// Callbacks that start a request pass `receiver` along and start nothing once it has been
// destroyed. The plain lookups answer at once and do without it.
ContactDetailSource bridgeContactDetailSource(QObject* receiver) {
    ContactDetailSource source;
    QPointer<QObject> guard(receiver);
    // Looks for the contact by row id, then by item id, then by address, from the most exact key
    // to the loosest. Only personal folders and contact groups are searched, so an entry in the
    // blacklist does not make a contact count as stored.
    source.storedCopy = [](const WANContact& contact) {
        Bridge b;
        if (!b.ok()) return WANContact();
        const QList<WANFolder> folders = b.folders->foldersWithTypes(*b.account, {kPersonalFolderType, kContactGroupType});
        const auto inFolders = [&](quint64 rid) {
            for (const WANFolder& f : folders) {
                if (f.rid() == rid) return f;
            }
            return WANFolder();
        };
        // A full resync writes the folder's rows again under new row ids and
        // may give an old one to another contact: the row of that id is this
        // contact's only while it carries the same item id.
        if (contact.rid() != 0) {
            const WANContact row = b.contacts->findContactWithRid(qint64(contact.rid()), *b.account);
            // If the contact was row 7 with item id "a" and row 7 now carries "b", the row is
            // passed over and the item id search below finds the new one. A contact without an
            // item id is taken by row id alone.
            if (!row.isNull() && !inFolders(row.folderRID()).isNull() &&
                (contact.itemID().isEmpty() || row.itemID() == contact.itemID())) {
                return row;
            }
        }
        if (!contact.itemID().isEmpty()) {
            // Its own folder first, then the others it may have moved to.
            QList<WANFolder> looked = folders;
            std::stable_partition(looked.begin(), looked.end(),
                                  [&](const WANFolder& f) { return f.rid() == contact.folderRID(); });
            for (const WANFolder& folder : looked) {
                const WANContact row = b.contacts->findContactWithItemIDInFolder(contact.itemID(), folder, *b.account);
                if (!row.isNull()) return row;
            }
        }
        // The last resort, for a contact known only by its address or whose ids no longer match a
        // row.
        if (contact.email().isEmpty()) return WANContact();
        return b.contacts->findContactWithEmailInFolders(contact.email(), folders, false, *b.account);
    };
    source.blockedEntry = [](const QString& email) {
        Bridge b;
        if (!b.ok()) return WANContact();
        const WANFolder blacklist = b.folders->getFolderWithType(*b.account, kBlacklistFolderType);
        if (blacklist.isNull()) return WANContact();
        return b.contacts->findContactWithEmailInFolder(email, blacklist, false, *b.account);
    };
    source.extendList = [](const WANContact& contact) {
        Bridge b;
        return b.ok() ? b.contacts->findExtendList(contact, *b.account) : QList<WANBadKeyValue>();
    };
    source.cachedCard = [](const QString& email) {
        Bridge b;
        return b.ok() ? b.contacts->getLocalCompanyContactInfo(email, *b.account) : WANCompanyContact();
    };
    source.fetchCard = [guard](const QString& email, auto done, auto failed) {
        Bridge b;
        if (!b.ok() || !guard) return;
        // The error itself is dropped and only the address passed on, because the page treats a
        // failure as an empty card and needs the address for its check.
        b.contacts->getCompanyContactInfo(email, *b.account, guard, done,
                                          [failed](const QString& address, const WANError&) { failed(address); });
    };
    source.mailsBetween = [guard](const QString& email, auto done, auto failed) -> std::shared_ptr<WANICancel> {
        auto mail = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        // A null result means that no search was started; the controller tests for it before it
        // cancels.
        if (!mail || !account || !guard) return nullptr;
        return mail->searchMailsBetweenWith(email, *account, 0, 10, guard, done,
                                            [failed](const QString& address, const WANError&) { failed(address); });
    };
    const auto store = [guard](const WANContact& contact, const WANFolder& folder, std::function<void()> written,
                               std::function<void(const QString&)> failed) {
        Bridge b;
        if (!b.ok() || !guard) return;
        // The screen follows the local write; a refusal, before it or from
        // the service later, is said.
        b.contacts->addContactEx(writableCopy(contact, folder), {}, folder, *b.account, guard, std::move(written), {},
                                 [failed](const WANError& error) { failed(error.message()); });
    };
    source.add = [store](const WANContact& contact, std::function<void()> written,
                         std::function<void(const QString&)> failed) {
        Bridge b;
        if (!b.ok()) {
            // An empty message makes the page post the general text alone.
            failed(QString());
            return;
        }
        // Stays null when no personal folder has this name; the copy is then written with folder
        // row id 0.
        WANFolder ungrouped;
        for (const WANFolder& f : b.folders->foldersWithType(*b.account, kPersonalFolderType)) {
            if (f.name() == QLatin1String("ungrouped")) {
                ungrouped = f;
                break;
            }
        }
        store(contact, ungrouped, std::move(written), std::move(failed));
    };
    // Blocking adds a separate entry to the blacklist and leaves the contact where it is, so a
    // contact can be stored and blocked at once. The entry is built from the address and the name
    // forms, without the contact's row id or item id.
    source.block = [guard](const WANContact& contact, std::function<void()> done) {
        Bridge b;
        if (!b.ok() || !guard) return;
        const WANFolder blacklist = b.folders->getFolderWithType(*b.account, kBlacklistFolderType);
        WANMutableContact entry;
        entry.setEmail(contact.email());
        entry.setName(contact.name());
        entry.setPinYinName(contact.pinYinName());
        entry.setJianPinName(contact.jianPinName());
        entry.setGroupName(contact.groupName());
        entry.setDisplayName(contact.displayName());
        entry.setFolderRID(blacklist.isNull() ? 0 : blacklist.rid());
        b.contacts->addContact(entry, {}, blacklist, *b.account, guard, std::move(done), {});
    };
    // Deletes the blacklist entry only; a stored contact of the same address stays.
    source.unblock = [guard](const WANContact& entry, std::function<void()> done) {
        Bridge b;
        if (!b.ok() || !guard) return;
        const WANFolder blacklist = b.folders->getFolderWithType(*b.account, kBlacklistFolderType);
        b.contacts->deleteContact(entry.mutableCopy(), {}, blacklist, *b.account, guard, std::move(done), {});
    };
    source.resend = [guard](const WANContact& stored, std::function<void()> done,
                            std::function<void(const QString&)> failed) {
        Bridge b;
        // Answered either way: the page waits for the end of the step.
        if (!b.ok() || !guard) return failed(QString());
        b.contacts->resendContactChange(stored, *b.account, guard, std::move(done),
                                        [failed](const WANError& error) { failed(error.message()); });
    };
    source.drop = [guard](const WANContact& stored, std::function<void()> done,
                          std::function<void(const QString&)> failed) {
        Bridge b;
        if (!b.ok() || !guard) return failed(QString());
        b.contacts->dropContactChange(stored, *b.account, guard, std::move(done),
                                      [failed](const WANError& error) { failed(error.message()); });
    };
    // A live list of the one row: its changes arrive as the lists' do.
    source.watch = [](const WANContact& stored, std::function<void()> changed) -> std::shared_ptr<void> {
        Bridge b;
        if (!b.ok() || stored.rid() == 0) return nullptr;
        // The filter names one row, such as "rid = 42", so a change to another contact does not
        // wake the page. The returned pointer owns the model, and releasing it ends the watch.
        std::shared_ptr<QAbstractItemModel> row(
            b.contacts->contactModel(QStringLiteral("rid = %1").arg(stored.rid()), QString(), QString(), *b.account));
        if (!row) return nullptr;
        QAbstractItemModel* model = row.get();
        // Captures only `changed`, not `row`: a shared pointer held by the model's own connections
        // would keep the model alive after the page let go of it.
        const auto tell = [changed = std::move(changed)] { changed(); };
        QObject::connect(model, &QAbstractItemModel::dataChanged, model, tell);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, tell);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, tell);
        QObject::connect(model, &QAbstractItemModel::modelReset, model, tell);
        return row;
    };
    source.remove = [guard](const WANContact& contact) {
        Bridge b;
        if (!b.ok() || !guard) return;
        const WANFolder folder = b.folders->folderWithFolderRid(*b.account, qint64(contact.folderRID()));
        QList<WANMutableBadKeyValue> fields;
        // The extra fields are read while the contact still exists and are handed over for
        // deletion together with it.
        for (const WANBadKeyValue& field : b.contacts->findExtendList(contact, *b.account)) {
            fields.append(field.mutableCopy());
        }
        b.contacts->deleteContact(contact.mutableCopy(), fields, folder, *b.account, guard, {}, {});
    };
    return source;
}

}  // namespace kvm
