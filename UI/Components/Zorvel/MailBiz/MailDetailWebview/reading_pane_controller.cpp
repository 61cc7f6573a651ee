#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reading_pane_controller.h"

#include "UI/Mail/Session/session_mail_rules.h"

namespace kvm {

namespace {

const QString kSessionSelectedName = QStringLiteral("kSessionSelected");
const QString kSessionListEmptyName = QStringLiteral("kMailNotificationSessionListEmpty");
const QString kFolderSelectedName = QStringLiteral("kFolderSelected");
const QString kPushMailReceivedName = QStringLiteral("PushMailReceiverd");

template <typename T>
std::optional<T> valueOf(const QVariantMap& info, const QString& key) {
    const QVariant value = info.value(key);
    if (value.metaType() != QMetaType::fromType<T>()) return std::nullopt;
    T out = value.value<T>();
    if (out.isNull()) return std::nullopt;
    return out;
}

}  // namespace

ReadingPaneController::ReadingPaneController(ReadingPaneView& view, ReadingPaneEnvironment environment,
                                             bool ignoreSessionChange, int64_t viewMode)
    : view_(view), environment_(std::move(environment)), ignoreSessionChange_(ignoreSessionChange),
      viewMode_(viewMode) {
    if (!environment_.followFrom) return;
    held_.emplace();
    environment_.followFrom([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired() || !held_) return;
        const auto said = std::move(*held_);
        held_.reset();
        for (const auto& [name, info] : said) handleNotification(name, info);
    });
}

ReadingPaneController::~ReadingPaneController() { *alive_ = false; }

QList<int64_t> ReadingPaneController::standardActions(bool hasRedFlag) {
    return {hasRedFlag ? Unflag : Flag, Move, Delete};
}

void ReadingPaneController::viewDidLoad() {
    shouldFilter_ = true;
    for (int index : {0, 1}) {
        ReadingPaneTable& table = view_.table(index);
        table.setShouldShowSession(shouldShowSession_);
        table.setShouldFilter(shouldFilter_);
        table.setCurFolder(curFolder_);
    }
    if (viewMode_ != 1) {
        if (curSession_) view_.setActions(standardActions(curSession_->hasRedFlag()), {});
        else if (curMail_) view_.setActions(standardActions(hasRedFlag(*curMail_)), {});
    }
    if (curSession_) updateWithSession(*curSession_);
    else if (curMail_) updateWithMail(*curMail_);
}

void ReadingPaneController::handleNotification(const QString& name, const QVariantMap& info) {
    if (held_) {
        if (name == kSessionSelectedName || name == kSessionListEmptyName || name == kFolderSelectedName)
            held_->emplace_back(name, info);
        return;
    }
    if (name == kSessionSelectedName) sessionSelected(info);
    else if (name == kSessionListEmptyName) showEmptyView();
    else if (name == kFolderSelectedName) folderSelected(info);
    else if (name == kPushMailReceivedName) pushMailReceived(info);
}

int ReadingPaneController::beginContentChange(const QString& title) {
    title_ = title.isEmpty() ? environment_.noTitle : title;
    view_.setSessionTitle(title_);
    readMarkedMails_.clear();
    current_ = current_ == 0 ? 1 : 0;
    return current_;
}

void ReadingPaneController::changeContent(const QString& title,
                                          const std::function<void(ReadingPaneTable&)>& layOut) {
    const int target = beginContentChange(title);
    // Each delayed swap shows the table it chose, so after quick changes
    // the last one's table is the one left shown.
    auto swap = [this, alive = std::weak_ptr<bool>(alive_), target] {
        if (alive.expired()) return;
        view_.table(target).setHidden(false);
        // The other table holds a later change still waiting for its swap.
        if (current_ == 1 - target) view_.table(1 - target).showBeneath();
        else view_.table(1 - target).setHidden(true);
    };
    // The tenth of a second runs from the moment the pane takes the content,
    // so the time the table takes to lay its cells out is part of it.
    if (environment_.after) environment_.after(kSwapDelayMs, swap);
    layOut(view_.table(target));
    if (!environment_.after) {
        swap();
        return;
    }
    // Laid out, it waits beneath the shown table: the web engine sizes and
    // draws only pages it is shown, and a page first shown at the swap
    // would paint 30-60 ms after it.
    view_.table(target).showBeneath();
}

void ReadingPaneController::updateWithMail(const WANMail& mail) {
    changeContent(mail.subject(), [this, &mail](ReadingPaneTable& table) {
        table.updateWithMail(mail);
        table.setSearch(searchTerm_, searchTarget_);
    });
}

void ReadingPaneController::updateWithSession(const WANSession& session) {
    // A conversation is titled without its "Re:" and "Fwd:" prefixes.
    changeContent(sessionDisplaySubject(session),
                  [&session](ReadingPaneTable& table) { table.updateWithSession(session); });
}

void ReadingPaneController::setShouldShowSession(bool shows) {
    shouldShowSession_ = shows;
    view_.table(0).setShouldShowSession(shows);
    view_.table(1).setShouldShowSession(shows);
}

void ReadingPaneController::setShouldFilter(bool filters) {
    shouldFilter_ = filters;
    view_.table(0).setShouldFilter(filters);
    view_.table(1).setShouldFilter(filters);
}

void ReadingPaneController::sessionSelected(const QVariantMap& info) {
    if (ignoreSessionChange_) return;
    // Inside the list's post, not a later turn: the list gives the keyboard
    // back right after it (so Down goes on from its row), and a pane changed
    // later would let an invitation's card take the keyboard again.
    bool flagged = false;
    if (const auto session = valueOf<WANSession>(info, QStringLiteral("session"))) {
        curSession_ = session;
        updateWithSession(*session);
        flagged = session->hasRedFlag();
        setShouldShowSession(true);
        searchTarget_ = WANMail();
        searchTerm_.clear();
    } else {
        const QVariant showsValue = info.value(QStringLiteral("shouldShowSession"));
        const bool shows = showsValue.isValid() ? showsValue.toBool() : true;
        setShouldShowSession(shows);
        const auto mail = valueOf<WANMail>(info, QStringLiteral("mail"));
        const QString term = info.value(QStringLiteral("searchTerm")).toString();
        if (mail && !term.isEmpty()) {
            searchTarget_ = *mail;
            searchTerm_ = term;
        } else {
            searchTarget_ = WANMail();
            searchTerm_.clear();
        }
        if (mail) {
            const bool folderShows = environment_.folderShowsSessions && environment_.folderShowsSessions(curFolder_);
            const bool conversations = !environment_.mailShowMode || environment_.mailShowMode() == 0;
            std::optional<WANSession> session;
            if (shows && folderShows && conversations && environment_.readSession) {
                session = environment_.readSession(mail->sessionID());
                if (session && session->isNull()) session.reset();
            }
            if (session) {
                curSession_ = session;
                updateWithSession(*session);
                flagged = session->hasRedFlag();
            } else {
                // A mail whose conversation cannot be read shows alone.
                curSession_.reset();
                curMail_ = mail;
                updateWithMail(*mail);
                flagged = hasRedFlag(*mail);
            }
        }
    }
    const qint32 type = curFolder_.isNull() ? -1 : curFolder_.type();
    if (type == kDraftsType || type == kOutboxType) view_.setActions({Delete}, {});
    else view_.setActions(standardActions(flagged), {});
}

void ReadingPaneController::showEmptyView() {
    if (ignoreSessionChange_) return;
    if (current_ >= 0) view_.table(current_).showEmptyView();
    view_.setActions({}, {});
    title_.clear();
    view_.setSessionTitle(QString());
}

void ReadingPaneController::folderSelected(const QVariantMap& info) {
    const auto folder = valueOf<WANFolder>(info, QStringLiteral("folder"));
    curFolder_ = folder ? *folder : WANFolder();
    view_.table(1).setCurFolder(curFolder_);
    view_.table(0).setCurFolder(curFolder_);
}

void ReadingPaneController::pushMailReceived(const QVariantMap& info) {
    if (!curSession_ || current_ < 0 || !environment_.readMail) return;
    for (const QVariant& item : info.value(QStringLiteral("items")).toList()) {
        const auto mail = environment_.readMail(item.toString());
        if (mail && !mail->isNull() && mail->sessionID() == curSession_->sessionID()) {
            view_.table(current_).resetDetailCellStates();
        }
    }
}

void ReadingPaneController::bodyDidLoad(int tableIndex, uint32_t row) {
    // Only the current table's cells count: a cell of the table being
    // replaced never marks a mail read.
    if (current_ < 0 || tableIndex != current_) return;
    const WANMail mail = view_.table(current_).mailAtRow(row);
    if (mail.isNull() || mail.itemID().isEmpty()) return;
    if (!mail.isRead() && !readMarkedMails_.count(mail.itemID()) && environment_.changeReadStatus) {
        environment_.changeReadStatus(mail, true);
    }
    readMarkedMails_.insert(mail.itemID());
}

}  // namespace kvm
