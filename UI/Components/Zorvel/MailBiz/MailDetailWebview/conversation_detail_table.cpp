/*
 * Turns a conversation's mail list into the rows of a ConversationDetailView: which mails show, in
 * what order, in which cell and how high. Content enters through updateWithModel, which wraps the
 * list in a filtering, sorting proxy and reloads the view; the view then calls back for cells and
 * heights. Later list changes come through the Adapter to applyDelta, which spares cells that
 * would look the same. Cells and heights are cached by row number, not by mail, so new content
 * must reset them before binding. Scrolling picks the pinned header's mail, on which the header's
 * buttons act.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"
#include "UI/Components/Common/kvm_heap_trim.h"
#include "UI/Components/Common/kvm_ui_clock.h"

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_recall_relay.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "acd/filter_sort_proxy_model.h"
#include "bridge/foundation/class_registry.h"
#include "UI/Mail/Session/session_list_actions.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail/wan_mail_revoke_controller.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_big_attachment.h"
#include "bridge/records/wan_folder.h"

namespace kvm {
namespace {

// The first row's span starts 8 above the list, so its pinned header comes sooner: with
// kHeaderShowAfter at 18 it shows once the view is scrolled past 10 in row 0, but past 18 below
// the top of a later row.
constexpr double kHeaderWindowStart = -8;
constexpr double kHeaderShowAfter = 18;
constexpr double kRowEndMargin = 8;
constexpr double kSegmentMargin = 8;

// A value that holds no WANMail comes back as a null mail, so callers test isNull() rather than
// the variant.
WANMail mailOfVariant(const acd::ACDVariant& value) {
    const QVariant ui = ACDVariantUiConvertor::toUi(value);
    return ui.canConvert<WANMail>() ? ui.value<WANMail>() : WANMail();
}

qint64 sendDateOf(const acd::ACDVariant& value) {
    const WANMail mail = mailOfVariant(value);
    return mail.isNull() ? 0 : mail.sendDate();
}

WANAttendee attendeeOfVariant(const QVariant& value) {
    return value.canConvert<WANAttendee>() ? value.value<WANAttendee>() : WANAttendee();
}

// A value that is no attendee counts as null: two nulls are the same, a null against a real
// attendee is a change.
bool sameAttendee(const QVariant& a, const QVariant& b) {
    const WANAttendee left = attendeeOfVariant(a);
    const WANAttendee right = attendeeOfVariant(b);
    if (left.isNull() || right.isNull()) return left.isNull() == right.isNull();
    return left.name() == right.name() && left.email() == right.email();
}

// Compared place by place, so the same recipients in another order count as a change and get the
// cell bound again.
bool sameAttendees(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameAttendee(a[i], b[i])) return false;
    }
    return true;
}

bool sameAttachments(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const WANAttachment left = a[i].canConvert<WANAttachment>() ? a[i].value<WANAttachment>() : WANAttachment();
        const WANAttachment right = b[i].canConvert<WANAttachment>() ? b[i].value<WANAttachment>() : WANAttachment();
        if (left.isNull() || right.isNull()) {
            // Two null entries match and the loop goes on; one null against a real attachment
            // makes the lists differ.
            if (left.isNull() != right.isNull()) return false;
            continue;
        }
        if (left.attachmentID() != right.attachmentID() || left.fileNameInServer() != right.fileNameInServer() ||
            left.byteLength() != right.byteLength() || left.isInline() != right.isInline() ||
            left.contentID() != right.contentID()) {
            return false;
        }
    }
    return true;
}

bool sameBigAttachments(const QVariantList& a, const QVariantList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto of = [](const QVariant& v) {
            return v.canConvert<WANBigAttachment>() ? v.value<WANBigAttachment>() : WANBigAttachment();
        };
        const WANBigAttachment left = of(a[i]);
        const WANBigAttachment right = of(b[i]);
        if (left.isNull() || right.isNull()) {
            if (left.isNull() != right.isNull()) return false;
            continue;
        }
        if (left.bigAttachmentID() != right.bigAttachmentID() || left.name() != right.name() ||
            left.size() != right.size() || left.expireTime() != right.expireTime() ||
            left.downloadUrl() != right.downloadUrl() || left.iconUrl() != right.iconUrl()) {
            return false;
        }
    }
    return true;
}

std::vector<uint32_t> rowsOf(const std::vector<ACDIP>& ips) {
    std::vector<uint32_t> rows;
    rows.reserve(ips.size());
    for (ACDIP ip : ips) rows.push_back(rowOfACDIP(ip));
    return rows;
}

}  // namespace

// Applies the proxy's deltas to the view: the removed and updated rows are
// remembered from will-change (old numbering), the inserted ones arrive with
// did-change (new numbering).
class ConversationDetailTable::Adapter final : public acd::ModelDelegate {
public:
    explicit Adapter(ConversationDetailTable* table) : table_(table) {}
    // Called before the table lets go of the adapter: should the proxy still hold it, a late delta
    // finds no table and does nothing.
    void detach() { table_ = nullptr; }

    void acdModelWillChangeWithDelta(acd::Model*, const IndexPathDelta& delta) override { before_ = delta; }
    void acdModelDidChangeWithDelta(acd::Model*, const IndexPathDelta& delta) override {
        if (table_) table_->applyDelta(before_, delta);
        // Cleared so that the rows of this change cannot be applied a second time with a later
        // one.
        before_ = IndexPathDelta();
    }
    // A reset brings no row numbers to go by, so the view asks again for its rows. A cell then
    // found bound to another mail makes cachedCell ask for a reset of the cells.
    void acdModelReset(acd::Model*) override {
        if (table_) table_->view_->reloadAllRows();
    }

private:
    ConversationDetailTable* table_;
    IndexPathDelta before_;
};

namespace {

// A static inside the function is built at its first use, so the provider can be set whatever the
// order in which the program's other statics are built.
std::function<qint64()>& programMailShowMode() {
    static std::function<qint64()> mode;
    return mode;
}

}  // namespace

void setProgramMailShowMode(std::function<qint64()> mode) { programMailShowMode() = std::move(mode); }

ConversationDetailEnvironment defaultConversationDetailEnvironment() {
    ConversationDetailEnvironment e;
    // Read at each filtering: a change in the preferences applies to the
    // tables already made.
    e.mailShowMode = [] {
        // With no provider the mode is 0, which leaves the filter at work: filterAccepts waives it
        // for mode 1.
        const std::function<qint64()>& mode = programMailShowMode();
        return mode ? mode() : qint64{0};
    };
    e.modelForSession = [](const WANSession& session) {
        ConversationDetailEnvironment::Source source;
        auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        // With no module or account the source stays empty, and updateWithModel then shows an
        // empty list.
        if (!module || !account) return source;
        // This shared_ptr takes over the list the module hands out. The table reads the inner
        // model, so keep has to carry the list along; otherwise it would be gone at the end of
        // this call.
        std::shared_ptr<WANMailSQLModel> list(module->mailSQLModel(*account, session));
        if (list) source.model = list->imp();
        source.keep = list;
        return source;
    };
    e.modelForMail = [](const WANMail& mail) {
        ConversationDetailEnvironment::Source source;
        auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!module || !account) return source;
        std::shared_ptr<WANMailSQLModel> list(module->mailSQLModelWithMail(*account, mail));
        if (list) source.model = list->imp();
        source.keep = list;
        return source;
    };
    e.sentFolderRid = []() -> std::optional<qint64> {
        auto module = WANFolderModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!module || !account) return std::nullopt;
        const WANFolder folder = module->getFolderWithType(*account, ConversationDetailTable::kSentFolderType);
        if (folder.isNull()) return std::nullopt;
        return static_cast<qint64>(folder.rid());
    };
    e.isUsersOwnAddress = [](const QString& email) { return mailDetailSources().includesUserEmail(email); };
    // The recall controller reports to one relay, which passes every result
    // to every cell listening, in whichever table or window it lies.
    e.becomeRevokeUI = [](ConversationDetailTable* table) {
        auto controller = sdkContext().revokeController();
        if (!controller || !table) return;
        MailRecallRelay::shared().attach(controller);
    };
    // Nothing to undo here: the relay stays attached, since cells of other tables may still wait
    // for results through it.
    e.leaveRevokeUI = [](ConversationDetailTable*) {};
    // The floating header's buttons act on its mail as the list's do.
    e.performSessionAction = [](qint32 type, const WANMail& mail) {
        WANSessionAction::actionWithType(static_cast<quint64>(type), QList<WANMail>{mail}, WANFolder())->perform();
    };
    e.changeReadStatus = [](const WANMail& mail, bool isRead, std::function<void(const WANMail&)> done) {
        auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        if (!module || !account) return;
        const WANAccount first = *account;
        // On success the mail is read again by its item id, so done gets a fresh record rather
        // than the one captured here. On failure done is not called and the pinned header keeps
        // the mail it had.
        module->changeReadStatus({mail}, isRead, first, QCoreApplication::instance(),
                                 [module, first, mail, done] { done(module->readMailWithItemID(first, mail.itemID())); },
                                 [](const WANError&) {});
    };
    // Queued even when the caller is on the same thread, so the work runs in a later turn of the
    // event loop, after the caller has returned.
    e.post = [](std::function<void()> work) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
    };
    e.after = [](int ms, std::function<void()> work) {
        uiClock().schedule(ms, QCoreApplication::instance(), std::move(work));
    };
    e.log = [](const QString& line) { zorvel::Logger::debug(line.toStdString()); };
    return e;
}

// Each of the two counts must keep to its own limit and their sum to a third; past any of them
// applyDelta reloads the whole view instead. Removed rows are not counted.
bool ConversationDetailTable::deltaGoesRowByRow(size_t updated, size_t inserted) {
    return updated <= kMaxRowUpdates && inserted <= kMaxRowInserts && updated + inserted <= kMaxRowUpdatesAndInserts;
}

ConversationDetailTable::ConversationDetailTable(ConversationDetailView* view,
                                                 ConversationDetailEnvironment environment, qint64 mode)
    : view_(view), environment_(std::move(environment)), viewMode_(mode) {
    view_->setFloatingHeaderHidden(true);
    view_->setFloatingHeaderOffset(0);
}

// The flag goes down first. alive_ itself lives until the members are destroyed, so a weak pointer
// could still be locked while this body runs; it is the value that stops the callbacks then.
ConversationDetailTable::~ConversationDetailTable() {
    *alive_ = false;
    forgetSource();
    if (environment_.leaveRevokeUI) environment_.leaveRevokeUI(this);
}

// The adapter is cut off from the table before the proxy drops it, so nothing that happens while
// the source goes can call back into the table. keep_ goes last because it holds the list the
// proxy reads. Calling this with no source does nothing.
void ConversationDetailTable::forgetSource() {
    if (adapter_) {
        adapter_->detach();
        if (proxy_) proxy_->removeDelegate(adapter_);
    }
    adapter_.reset();
    proxy_.reset();
    keep_.reset();
}

// The work runs only if the table still exists when its turn comes, so it may use this freely.
// Without a post function in the environment it runs at once, inside the caller, and callers must
// be able to bear that.
void ConversationDetailTable::post(std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    auto guarded = [alive, work = std::move(work)] {
        auto flag = alive.lock();
        if (flag && *flag) work();
    };
    if (environment_.post) environment_.post(std::move(guarded));
    else guarded();
}

void ConversationDetailTable::log(const QString& line) {
    if (environment_.log) environment_.log(line);
}

// ---- content

void ConversationDetailTable::updateWithSession(const WANSession& session) {
    ConversationDetailEnvironment::Source source;
    if (environment_.modelForSession) source = environment_.modelForSession(session);
    updateWithModel(source.model, source.keep);
}

void ConversationDetailTable::updateWithMail(const WANMail& mail) {
    ConversationDetailEnvironment::Source source;
    if (environment_.modelForMail) source = environment_.modelForMail(mail);
    updateWithModel(source.model, source.keep);
}

// An empty list takes the same path as a real one, so the old source is dropped and the cells are
// reset here too.
void ConversationDetailTable::showEmptyView() { updateWithModel(std::make_shared<acd::ListModel>()); }

void ConversationDetailTable::updateWithModel(const std::shared_ptr<acd::Model>& model, std::shared_ptr<void> keep) {
    // Read before the proxy is built, because filterAccepts compares each mail's folder with it.
    sentFolderRid_ = environment_.sentFolderRid ? environment_.sentFolderRid() : std::nullopt;
    if (environment_.becomeRevokeUI) environment_.becomeRevokeUI(this);

    forgetSource();
    auto proxy = acd::FilterSortProxyModel::create(model ? model : std::make_shared<acd::ListModel>());
    std::weak_ptr<bool> alive = alive_;
    // Should the proxy outlive the table, the lowered flag makes the filter refuse everything
    // without touching the table.
    proxy->setFilterFunc([this, alive](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& object) {
        auto flag = alive.lock();
        if (!flag || !*flag) return false;
        const WANMail mail = mailOfVariant(object);
        return !mail.isNull() && filterAccepts(mail);
    });
    // Newest first ("sendDate:0"), compared on the rows' own values so that
    // rows not read from the database (a mail just fetched) sort too.
    proxy->setSortFunc([](const std::shared_ptr<acd::Model>&, const acd::ACDVariant& a, const acd::ACDVariant& b) {
        // A negative result puts the first mail ahead: dates 200 and 100 give -1, so the later one
        // comes first, and equal dates give 0.
        const qint64 left = sendDateOf(a);
        const qint64 right = sendDateOf(b);
        return left == right ? 0 : (left > right ? -1 : 1);
    });
    // Filtered and sorted before the adapter listens, so this first reset does not reach the view.
    // Its one reload comes below, after the cells have been reset.
    proxy->reset();
    proxy_ = proxy;
    keep_ = std::move(keep);
    adapter_ = std::make_shared<Adapter>(this);
    proxy_->addDelegate(adapter_);

    // The cells let go of the last content before they are bound to the
    // new one: bound first and reset a turn later, each would load its body
    // twice and show the last mail's body and height meanwhile.
    resetCellsNow();
    // What the last conversation's pages held is free once they are bound
    // again.
    kvm::trimHeapAfterRest();
    view_->reloadAllRows();
    hideFloatingView();
    releaseSpareCellsAfterRest();
}

void ConversationDetailTable::setHidden(bool hidden) {
    // Hiding a table that is hidden already starts no new rest; otherwise repeated calls would
    // keep putting the release off.
    const bool hides = hidden && !hidden_;
    hidden_ = hidden;
    view_->setTableHidden(hidden);
    hideFloatingView();
    // A table shown again before its rest is over keeps its conversation:
    // the rest's end looks whether it is still hidden.
    if (hides) releaseSpareCellsAfterRest();
}

// Each call takes a new number, and a timer whose number is no longer the latest does nothing. If
// content arrives as change 5 and again as change 6, the first timer finds 6 and leaves the cells
// alone, so the rest counts from the last change.
void ConversationDetailTable::releaseSpareCellsAfterRest() {
    const quint64 change = ++changes_;
    if (!environment_.after) return;
    std::weak_ptr<bool> alive = alive_;
    environment_.after(kSpareCellRestMs, [this, alive, change] {
        auto flag = alive.lock();
        if (flag && *flag && change == changes_) releaseSpareCells();
    });
}

void ConversationDetailTable::releaseSpareCells() {
    // Dropping the source first makes numberOfRows() 0, so the reload lays out no rows and
    // cachedCellForRow finds no cell for any row. The loop below therefore releases every cell
    // from kCellsKeptForReuse up, while the lower rows keep theirs, reset, for the next
    // conversation.
    if (hidden_) {
        // Left behind: the table shows its conversation again only after it
        // has been given one anew, so it holds no list (whose updates would
        // bind cells again) and no document.
        forgetSource();
        resetCellsNow();
        view_->reloadAllRows();
    }
    // A cell is shown when its row shows it: a conversation of invitations
    // leaves the mail cells of its rows unshown, and the other way round.
    bool released = false;
    for (auto* cache : {&mailDetailCellCache_, &calendarMailDetailCellCache_}) {
        for (auto it = cache->lower_bound(kCellsKeptForReuse); it != cache->end();) {
            if (cachedCellForRow(it->first) == it->second) {
                ++it;
                continue;
            }
            ConversationDetailCell* cell = it->second;
            // Taken out of the cache before the view gets it, since the view may delete it: no
            // later lookup can then meet a dead pointer. erase also returns the next entry, which
            // keeps the loop going.
            it = cache->erase(it);
            view_->releaseCell(cell);
            released = true;
        }
    }
    // The pane has rested already: what the pages held goes back to the
    // system now.
    if (released) kvm::trimHeapNow();
}

// Put off to a later turn because cachedCell asks for it while the view is still going through its
// rows; a reload at that point would start a second pass inside the first.
void ConversationDetailTable::resetDetailCellStates() {
    post([this] {
        resetCellsNow();
        view_->reloadAllRows();
    });
}

// Heights are kept by row, so they must go together with the bindings, or the next mail in a row
// would start at the last one's height. The cells stay in their caches to be bound again.
void ConversationDetailTable::resetCellsNow() {
    rowHeightCache_.clear();
    for (auto& [row, cell] : mailDetailCellCache_) cell->prepareForReuse();
    for (auto& [row, cell] : calendarMailDetailCellCache_) cell->prepareForReuse();
}

// Drops a mail only if it lies in the sent folder while another folder is being viewed, and is
// either a calendar mail or addressed to the user. Example: seen from another folder, a mail the
// user sent to a colleague stays, but one with the user's own address in cc goes.
bool ConversationDetailTable::filterAccepts(const WANMail& mail) const {
    if (!(shouldFilter && shouldShowSession)) return true;
    if (environment_.mailShowMode && environment_.mailShowMode() == 1) return true;
    // With no known sent folder -1 takes its place, so a mail whose folder rid is anything else is
    // accepted just below.
    const qint64 sent = sentFolderRid_.value_or(-1);
    if (curFolderRid && *curFolderRid == sent) return true;
    if (static_cast<qint64>(mail.folderRID()) != sent) return true;
    if (mail.bizType() == kCalendarBizType) return false;
    if (environment_.isUsersOwnAddress) {
        for (const QVariantList& list : {mail.toRecipients(), mail.ccRecipients(), mail.bccRecipients()}) {
            for (const QVariant& value : list) {
                const WANAttendee attendee = attendeeOfVariant(value);
                if (!attendee.isNull() && environment_.isUsersOwnAddress(attendee.email())) return false;
            }
        }
    }
    return true;
}

// ---- deltas

bool ConversationDetailTable::showsSameMail(const WANMail& shown, const WANMail& next) {
    // A row whose mail passes this test is not bound again. A field that a cell, the header, the
    // filter or the order starts to read must therefore be added to the comparison, or a change in
    // it alone will not show.
    if (shown.isNull() || next.isNull()) return shown.isNull() == next.isNull();
    // What a cell, its header, the filter and the order read of a mail:
    // anything else a sync writes again (visit dates, server ids, body
    // parts) leaves the cell as it is.
    return shown.rid() == next.rid() && shown.itemID() == next.itemID() && shown.subject() == next.subject() &&
           shown.sendDate() == next.sendDate() && shown.isRead() == next.isRead() &&
           shown.isReplied() == next.isReplied() && shown.isForwarded() == next.isForwarded() &&
           shown.priority() == next.priority() && shown.flagType() == next.flagType() &&
           shown.tags() == next.tags() && shown.localTags() == next.localTags() &&
           shown.folderRID() == next.folderRID() && shown.contentType() == next.contentType() &&
           shown.bizType() == next.bizType() && shown.mailBodyRID() == next.mailBodyRID() &&
           shown.hasAttachment() == next.hasAttachment() && shown.hasBigAttachment() == next.hasBigAttachment() &&
           shown.mailfrom() == next.mailfrom() && shown.sendErrorCode() == next.sendErrorCode() &&
           shown.sendErrorMsg() == next.sendErrorMsg() && shown.referHtmlMailBody() == next.referHtmlMailBody() &&
           shown.referHtmlHeader() == next.referHtmlHeader() &&
           shown.unReadReceiverCount() == next.unReadReceiverCount() &&
           shown.totoalReceiverCount() == next.totoalReceiverCount() && sameAttendee(shown.sender(), next.sender()) &&
           sameAttendee(shown.from(), next.from()) && sameAttendees(shown.toRecipients(), next.toRecipients()) &&
           sameAttendees(shown.ccRecipients(), next.ccRecipients()) &&
           sameAttendees(shown.bccRecipients(), next.bccRecipients()) &&
           sameAttachments(shown.attachList(), next.attachList()) &&
           sameBigAttachments(shown.bigAttachList(), next.bigAttachList());
}

// More than a question: when it answers yes it also puts the newest record into the cell's model.
// A no leaves the model untouched, and the caller has to bind the row again.
bool ConversationDetailTable::rowShowsItsMail(uint32_t row) {
    ConversationDetailCell* cell = cachedCellForRow(row);
    const auto model = cell ? cell->viewModel() : nullptr;
    if (!model) return false;
    const WANMail next = mailAtRow(row);
    if (!showsSameMail(model->mail(), next)) return false;
    // The cell keeps its binding; what it hands on (replies, moves) is the
    // newest record.
    model->setMail(next);
    return true;
}

// Compares item ids alone, so a mail whose contents changed still counts as kept. One row without
// a cell, a model or a mail is enough for no, which sends applyDelta down the general path. With
// no rows the answer is yes.
bool ConversationDetailTable::rowsKeepTheirMails() const {
    const uint32_t rows = numberOfRows();
    for (uint32_t row = 0; row < rows; ++row) {
        ConversationDetailCell* cell = cachedCellForRow(row);
        const auto model = cell ? cell->viewModel() : nullptr;
        const WANMail mail = mailAtRow(row);
        if (!model || model->mail().isNull() || mail.isNull() || model->mail().itemID() != mail.itemID()) return false;
    }
    return true;
}

void ConversationDetailTable::applyDelta(const IndexPathDelta& before, const IndexPathDelta& after) {
    // The pinned header may show one of the updated mails. Refreshing it is posted so that it
    // reads rows and heights after this change has gone through.
    if (!before.updated.empty()) post([this] { tableViewDidScroll(); });
    if (before.empty() && after.empty()) return;
    // Too many changes at once are cheaper to handle as a reload than row by row.
    if (!deltaGoesRowByRow(before.updated.size(), after.inserted.size())) {
        view_->reloadAllRows();
        return;
    }
    // The order is newest first by a function, so the list reports every
    // updated mail as one that left its row and came back. When afterwards
    // every row still holds the mail its cell is bound to, nothing moved:
    // only the rows whose cells would now show something else are bound
    // again, and the column keeps its layout. A sync writes a conversation's
    // mails again and again with the same values; binding a cell costs its
    // header, buttons and recipients.
    if (after.removed.size() == after.inserted.size() && rowsKeepTheirMails()) {
        // Updated rows carry old numbers and inserted ones new numbers, but as no mail moved both
        // mean the same rows. Example: the middle mail of three becomes read and is reported as
        // removed 1, inserted 1; touched is {1}, isRead differs, and that row alone is bound
        // again.
        std::vector<uint32_t> touched = rowsOf(before.updated);
        for (uint32_t row : rowsOf(after.inserted)) touched.push_back(row);
        std::sort(touched.begin(), touched.end());
        touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
        // The range test comes first, so rowShowsItsMail is asked about existing rows only.
        std::erase_if(touched, [this](uint32_t row) { return row >= numberOfRows() || rowShowsItsMail(row); });
        if (!touched.empty()) view_->applyRowChanges(touched, {}, {});
        return;
    }
    // The view gets mixed numbering: updated and removed rows as they were before the change,
    // inserted ones as they are after it.
    view_->applyRowChanges(rowsOf(before.updated), rowsOf(before.removed), rowsOf(after.inserted));
}

// ---- rows

uint32_t ConversationDetailTable::numberOfRows() const { return proxy_ ? proxy_->numberOfObjects() : 0; }

// Gives a null mail for a row past the end, for a group row and when there is no source. Callers
// rely on that instead of checking the range themselves.
WANMail ConversationDetailTable::mailAtRow(uint32_t row) const {
    if (!proxy_ || row >= numberOfRows()) return WANMail();
    bool isGroupRow = false;
    const ACDIP ip = proxy_->acdipForRow(row, false, isGroupRow);
    if (isGroupRow) return WANMail();
    return mailOfVariant(proxy_->objectAtACDIP(ip));
}

// Finds or makes the cell of a row but does not bind it: a cell from the cache may still hold its
// last mail until cellForRow sets it up. Once made, it stays in the cache until releaseSpareCells
// takes it out.
ConversationDetailCell* ConversationDetailTable::cachedCell(std::map<uint32_t, ConversationDetailCell*>& cache,
                                                            ConversationDetailView::CellKind kind, uint32_t row) {
    const auto found = cache.find(row);
    if (found != cache.end()) {
        ConversationDetailCell* cell = found->second;
        // A row whose mail changed (one inserted above, say) means every
        // cached cell may show another row's mail: start over once.
        const auto model = cell->viewModel();
        if (model && !model->mail().isNull() && model->mail().itemID() != mailAtRow(row).itemID()) {
            resetDetailCellStates();
        }
        return cell;
    }
    ConversationDetailCell* cell = view_->makeCell(kind, row);
    if (kind == ConversationDetailView::CellKind::Mail) {
        std::weak_ptr<bool> alive = alive_;
        cell->setSelectionAreaCallback([this, alive, cell](const QRectF& rect) {
            auto flag = alive.lock();
            if (flag && *flag) handleSelectionAreaChange(cell, rect);
        });
    }
    cache[row] = cell;
    return cell;
}

// Binds the row's cell to a new view model at each call, which makes this the costly way to a
// cell; cachedCellForRow merely looks one up. A row without a mail gets null, and the view has to
// fill its place.
ConversationDetailCell* ConversationDetailTable::cellForRow(uint32_t row) {
    const WANMail mail = mailAtRow(row);
    if (mail.isNull()) return nullptr;
    // Calendar invitations get cells of their own; until the calendar's
    // cards exist they show as mail cards.
    const bool calendar = mail.bizType() == kCalendarBizType;
    ConversationDetailCell* cell =
        calendar ? cachedCell(calendarMailDetailCellCache_, ConversationDetailView::CellKind::Calendar, row)
                 : cachedCell(mailDetailCellCache_, ConversationDetailView::CellKind::Mail, row);
    auto model = MailDetailViewModel::viewModelWithMail(mail);
    // Set before the cell is set up, so the model is complete when the cell receives it. One mail
    // alone gives false, two or more give true.
    model->setHasReferMail(numberOfRows() > 1);
    cell->setupWithViewModel(model, row, view_->width(), 1);
    if (calendar) return cell;
    // Set at each binding, also when there is nothing to highlight, because a reused cell may
    // still carry the search term of the mail it showed before.
    const bool target = !searchTarget.isNull() && searchTarget.itemID() == mail.itemID();
    cell->setKeywordToHighlight(target ? std::optional<QString>(searchTerm) : std::nullopt);
    return cell;
}

// Picks the cache by the type of the mail now in the row, so a row that turned from mail to
// invitation does not return its old mail cell. Neither makes a cell nor checks that the one found
// is bound to this mail.
ConversationDetailCell* ConversationDetailTable::cachedCellForRow(uint32_t row) const {
    const WANMail mail = mailAtRow(row);
    if (mail.isNull()) return nullptr;
    const auto& cache = mail.bizType() == kCalendarBizType ? calendarMailDetailCellCache_ : mailDetailCellCache_;
    const auto found = cache.find(row);
    return found == cache.end() ? nullptr : found->second;
}

// A row whose cell has reported no height yet, or has reported 0, takes the view's default height
// so that it still has room in the layout.
double ConversationDetailTable::heightOfRow(uint32_t row) const {
    if (mailAtRow(row).isNull()) return view_->defaultRowHeight();
    const auto found = rowHeightCache_.find(row);
    if (found == rowHeightCache_.end() || found->second == 0) return view_->defaultRowHeight();
    return found->second;
}

// Stored before the view is told, because the view asks heightOfRow for the new value.
void ConversationDetailTable::rowHeightChanged(uint32_t row, uint32_t height) {
    rowHeightCache_[row] = height;
    view_->rowHeightChanged(row);
}

// Adds up the rows above, so passing numberOfRows() gives the height of the whole list. With row 0
// at 300 and row 1 not yet reported, at a default of 120, topOfRow(2) is 420.
double ConversationDetailTable::topOfRow(uint32_t row) const {
    double top = 0;
    for (uint32_t i = 0; i < row && i < numberOfRows(); ++i) top += heightOfRow(i);
    return top;
}

// Looks through the mail cells alone, not the calendar ones, and goes by what each cell is bound
// to rather than by its row.
ConversationDetailCell* ConversationDetailTable::detailCellForMailId(const QString& mailId) const {
    for (const auto& [row, cell] : mailDetailCellCache_) {
        const auto model = cell->viewModel();
        if (model && !model->mail().isNull() && model->mail().itemID() == mailId) return cell;
    }
    return nullptr;
}

// ---- the floating header

void ConversationDetailTable::showFloatingView() {
    floatingShown_ = true;
    view_->setFloatingHeaderHidden(false);
}

// The offset goes back to 0 too, so a header that was partly pushed out starts in its full place
// when it next shows.
void ConversationDetailTable::hideFloatingView() {
    floatingShown_ = false;
    view_->setFloatingHeaderHidden(true);
    view_->setFloatingHeaderOffset(0);
}

// Finds the row under the top edge of the view port and sets the pinned header from it: its mail,
// whether its buttons show, whether it shows at all, and how far it is pushed out. Call it after
// heights or content change as well as after scrolling, since it works from the present row
// heights.
void ConversationDetailTable::tableViewDidScroll() {
    const double pos = view_->viewportTop();
    log(QStringLiteral("======> current position %1").arg(pos, 0, 'f', 6));
    const double headerHeight = view_->floatingHeaderHeight();
    double top = kHeaderWindowStart;
    double bottom = 0;
    const uint32_t rows = numberOfRows();
    for (uint32_t i = 0; i < rows; ++i) {
        const double height = heightOfRow(i);
        bottom += height;
        // Both ends count, so at an exact border two rows match. With rows of 300 and 400 and the
        // view at 300, row 0 pushes the header out and hides it, then row 1 takes its mail and
        // resets the offset: the later row has the last word.
        if (top <= pos && pos <= bottom) {
            double rest = 0;
            const WANMail mail = mailAtRow(i);
            // A row without a mail leaves the header's mail and row as they were.
            if (!mail.isNull()) {
                floatingMail_ = mail;
                floatingRow_ = i;
                view_->setFloatingHeaderMail(mail, i);
                if (ConversationDetailCell* cell = cachedCellForRow(i)) {
                    // The cell's geometry runs from its top, so the room
                    // above the buttons' lower edge is that bottom itself.
                    if (const auto buttons = cell->actionButtonsBottom()) rest = *buttons - headerHeight;
                }
            }
            const double d = pos - top;
            // The header's buttons take over once the card's own have gone under it. If the card's
            // buttons end at 90 and the header is 56 high, rest is 34 and the header shows its own
            // when d passes 42.
            view_->setFloatingHeaderShowsActions(d > rest + kSegmentMargin);
            if (d > kHeaderShowAfter) showFloatingView();
            else hideFloatingView();
            // The end of the row pushes the header up instead of letting it cover the next card.
            // For a row ending at 700 with the view at 660, room is 700 - 8 - 660 = 32, so a
            // header of 56 moves up by 24.
            const double room = bottom - kRowEndMargin - pos;
            if (headerHeight > room) {
                view_->setFloatingHeaderOffset(-(headerHeight - room));
                if (bottom - pos == 0) {
                    floatingShown_ = false;
                    view_->setFloatingHeaderHidden(true);
                }
            } else {
                view_->setFloatingHeaderOffset(0);
            }
        }
        top = bottom;
    }
}

// Scrolls down when a selection reaches below the view port. With the row at 300, the view at 200,
// the body 80 into the cell and a selection at 500 that is 20 high, the selection ends at 700; in
// a view port of 600 that is 100 too far, and the view goes to 300.
void ConversationDetailTable::handleSelectionAreaChange(ConversationDetailCell* cell, const QRectF& rect) {
    if (!cell) return;
    const double rowTop = topOfRow(cell->row());
    const double visTop = view_->viewportTop();
    const double selTop = rowTop - visTop + cell->bodyTop() + rect.y();
    const double selBottom = selTop + rect.height();
    const double viewport = view_->viewportHeight();
    if (selBottom > viewport) {
        const double excess = selBottom - viewport;
        log(QStringLiteral("exceed lower bound of view port diff - %1").arg(excess, 0, 'f', 6));
        view_->scrollTo(visTop + excess);
    }
    const double headerHeight = view_->floatingHeaderHeight();
    if (selTop < headerHeight) {
        log(QStringLiteral("exceed uppper bound of view port diff - %1").arg(headerHeight - selTop, 0, 'f', 6));
    }
}

// No position is passed, which leaves it to the receiver to choose where the card goes;
// senderTokenFieldPressed passes the point that was pressed.
void ConversationDetailTable::avatarButtonPressed() {
    if (floatingMail_.isNull() || !environment_.showContactCard) return;
    environment_.showContactCard(floatingMail_, std::nullopt);
}

void ConversationDetailTable::senderTokenFieldPressed(const QPointF& at) {
    if (floatingMail_.isNull() || !environment_.showContactCard) return;
    environment_.showContactCard(floatingMail_, at);
}

void ConversationDetailTable::blankAreaPressed() {
    // The remembered row may be gone since the last scroll; then the list goes to its start rather
    // than to its end, which is where topOfRow would lead.
    const double y = (floatingRow_ == 0 || floatingRow_ >= numberOfRows()) ? 0 : topOfRow(floatingRow_);
    view_->scrollTo(y);
    // Hidden here as well, because a scroll to the position the view already has need not bring
    // another call of tableViewDidScroll.
    hideFloatingView();
}

// The header's buttons meet here. The number is handed on unchanged as the action's type, and
// nothing happens before a scroll has given the header a mail.
void ConversationDetailTable::performOnFloatingMail(qint32 type) {
    if (floatingMail_.isNull() || !environment_.performSessionAction) return;
    environment_.performSessionAction(type, floatingMail_);
}

void ConversationDetailTable::replyPressed() { performOnFloatingMail(3); }
void ConversationDetailTable::replyAllPressed() { performOnFloatingMail(4); }
void ConversationDetailTable::forwardPressed() { performOnFloatingMail(5); }
void ConversationDetailTable::deletePressed() { performOnFloatingMail(9); }
void ConversationDetailTable::savePressed() { performOnFloatingMail(16); }

void ConversationDetailTable::printPressed() {
    if (floatingMail_.isNull()) return;
    // The header is out of the way while the print function runs and back afterwards. This goes
    // straight to the view, so floatingShown_ keeps its value.
    view_->setFloatingHeaderHidden(true);
    if (environment_.printRow) environment_.printRow(floatingRow_);
    view_->setFloatingHeaderHidden(false);
}

void ConversationDetailTable::unreadDotPressed() {
    if (floatingMail_.isNull() || !environment_.changeReadStatus) return;
    std::weak_ptr<bool> alive = alive_;
    environment_.changeReadStatus(floatingMail_, !floatingMail_.isRead(), [this, alive](const WANMail& again) {
        auto flag = alive.lock();
        if (!flag || !*flag || again.isNull()) return;
        // The answer may come after the user has scrolled to another mail. It is taken over only
        // if the header still stands for the same one; otherwise it would put the wrong mail into
        // the header.
        if (!floatingMail_.isNull() && floatingMail_.itemID() == again.itemID()) {
            floatingMail_ = again;
            view_->setFloatingHeaderMail(again, floatingRow_);
        }
    });
}

// ---- recall results: the relay that passes them on has taken the
// recall's notice off the window already, once for all tables.

void ConversationDetailTable::onRevokeTaskFinished(const QString& mailId, qint64 status, qint32 failedCount) {
    // Results come for mails of other tables too; with no cell bound to this mail, or one that
    // does not handle recall results, nothing happens.
    ConversationDetailCell* cell = detailCellForMailId(mailId);
    if (cell && cell->handlesRevokeResults()) cell->onRevokeTaskFinished(mailId, status, failedCount);
}

void ConversationDetailTable::onRevokeFailed(const QString& mailId) {
    ConversationDetailCell* cell = detailCellForMailId(mailId);
    if (cell && cell->handlesRevokeResults()) cell->onRevokeFailed(mailId);
}

void ConversationDetailTable::onRevokeCanceld(const QString& mailId) {
    ConversationDetailCell* cell = detailCellForMailId(mailId);
    if (cell && cell->handlesRevokeResults()) cell->onRevokeCanceld(mailId);
}

}  // namespace kvm
