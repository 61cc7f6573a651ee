#include "bridge/presenters/wan_session_list_presenter.h"

#include "account.h"
#include "attendee.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attendee.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"
#include "bridge/records/wan_tag.h"
#include "folder.h"
#include "mail.h"
#include "session.h"
#include "tag.h"

using bridge::guarded;
using bridge::guardedVoid;
using bridge::need;
using bridge::toQString;
using bridge::toStd;

// ---- one row

std::shared_ptr<WANSessionListViewModel> WANSessionListViewModel::ViewModelFromMail(const WANMail& mail) {
    auto core = guarded("ViewModelFromMail:",
                        [&] { return zorvel_gen::SessionListViewModel::ViewModelFromMail(mail.toCore()); });
    return core ? std::make_shared<WANSessionListViewModel>(std::move(core)) : nullptr;
}

std::shared_ptr<WANSessionListViewModel> WANSessionListViewModel::ViewModelFromSession(const WANSession& session) {
    auto core = guarded("ViewModelFromSession:",
                        [&] { return zorvel_gen::SessionListViewModel::ViewModelFromSession(session.toCore()); });
    return core ? std::make_shared<WANSessionListViewModel>(std::move(core)) : nullptr;
}

bool WANSessionListViewModel::hasRedFlag() { return guarded("hasRedFlag", [&] { return need(core_)->hasRedFlag(); }); }
bool WANSessionListViewModel::isRead() { return guarded("isRead", [&] { return need(core_)->isRead(); }); }
bool WANSessionListViewModel::hasAttachment() {
    return guarded("hasAttachment", [&] { return need(core_)->hasAttachment(); });
}
bool WANSessionListViewModel::hasReply() { return guarded("hasReply", [&] { return need(core_)->hasReply(); }); }
bool WANSessionListViewModel::hasForward() { return guarded("hasForward", [&] { return need(core_)->hasForward(); }); }
qint32 WANSessionListViewModel::mailCount() { return guarded("mailCount", [&] { return need(core_)->mailCount(); }); }

QString WANSessionListViewModel::senderName() {
    return guarded("senderName", [&] { return toQString(need(core_)->senderName()); }, QStringLiteral(""));
}

QDateTime WANSessionListViewModel::sendDate() {
    return guarded("sendDate", [&] {
        const auto since = need(core_)->sendDate().time_since_epoch();
        const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
        return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    });
}

QString WANSessionListViewModel::subject() {
    return guarded("subject", [&] { return toQString(need(core_)->subject()); }, QStringLiteral(""));
}
QString WANSessionListViewModel::brief() {
    return guarded("brief", [&] { return toQString(need(core_)->brief()); }, QStringLiteral(""));
}
WANAttendee WANSessionListViewModel::sender() {
    return guarded("sender", [&] { return WANAttendee(need(core_)->sender()); });
}
WANMail WANSessionListViewModel::sendMail() {
    return guarded("sendMail", [&] { return WANMail(need(core_)->sendMail()); });
}
QString WANSessionListViewModel::errorDesc() {
    return guarded("errorDesc", [&] { return toQString(need(core_)->errorDesc()); }, QStringLiteral(""));
}
WANMail WANSessionListViewModel::mail() { return guarded("mail", [&] { return WANMail(need(core_)->mail()); }); }
WANSession WANSessionListViewModel::session() {
    return guarded("session", [&] { return WANSession(need(core_)->session()); });
}

// ---- the search

bool WANSessionSearchController::hasMore() { return guarded("hasMore", [&] { return need(core_)->hasMore(); }); }
void WANSessionSearchController::LoadMore() { guardedVoid("LoadMore", [&] { need(core_)->LoadMore(); }); }
void WANSessionSearchController::ChangeFolder(const WANFolder& folder) {
    guardedVoid("ChangeFolder:", [&] { need(core_)->ChangeFolder(folder.toCore()); });
}
void WANSessionSearchController::ChangeAccount(const WANAccount& account) {
    guardedVoid("ChangeAccount:", [&] { need(core_)->ChangeAccount(account.toCore()); });
}
void WANSessionSearchController::ChangeTag(const WANTag& tag) {
    guardedVoid("ChangeTag:", [&] { need(core_)->ChangeTag(tag.toCore()); });
}
void WANSessionSearchController::SearchTermDidChange(const QString& text) {
    guardedVoid("SearchTermDidChange:", [&] { need(core_)->SearchTermDidChange(toStd(text)); });
}
void WANSessionSearchController::SearchAttachment(bool attachment) {
    guardedVoid("SearchAttachment:", [&] { need(core_)->SearchAttachment(attachment); });
}
void WANSessionSearchController::StartSearch(const QString& term, qint64 scope) {
    guardedVoid("StartSearch:scope:", [&] { need(core_)->StartSearch(toStd(term), static_cast<int32_t>(scope)); });
}
void WANSessionSearchController::ClearSearchStatus() {
    guardedVoid("ClearSearchStatus", [&] { need(core_)->ClearSearchStatus(); });
}
std::shared_ptr<acd::ProxyModel> WANSessionSearchController::searchProxyModel() {
    return guarded("searchProxyModel", [&] { return need(core_)->searchProxyModel(); });
}

// ---- the list

std::shared_ptr<WANSessionListPresenter> WANSessionListPresenter::CreateInstance(
    const WANAccount& account, std::shared_ptr<zorvel_gen::SessionListInterface> ui) {
    return fromCore(guarded("SessionListPresenter::CreateInstance", [&] {
        return zorvel_gen::SessionListPresenter::CreateInstance(account.toCore(), ui);
    }));
}

std::shared_ptr<WANSessionListPresenter> WANSessionListPresenter::fromCore(
    std::shared_ptr<zorvel_gen::SessionListPresenter> core) {
    if (!core) return nullptr;
    return std::make_shared<WANSessionListPresenter>(std::move(core));
}

std::shared_ptr<acd::ProxyModel> WANSessionListPresenter::proxyModel() {
    return guarded("proxyModel", [&] { return need(core_)->proxyModel(); });
}
void WANSessionListPresenter::ChangeAccount(const WANAccount& account) {
    guardedVoid("ChangeAccount:", [&] { need(core_)->ChangeAccount(account.toCore()); });
}
void WANSessionListPresenter::SetSearchUIInterface(std::shared_ptr<zorvel_gen::SessionListInterface> ui) {
    guardedVoid("SetSearchUIInterface:", [&] { need(core_)->SetSearchUIInterface(ui); });
}
void WANSessionListPresenter::ChangeFolder(const WANFolder& folder) {
    guardedVoid("ChangeFolder:", [&] { need(core_)->ChangeFolder(folder.toCore()); });
}
void WANSessionListPresenter::ChangeTag(const WANTag& tag) {
    guardedVoid("ChangeTag:", [&] { need(core_)->ChangeTag(tag.toCore()); });
}
void WANSessionListPresenter::SessionDisplayModeChanged(qint64 mode) {
    guardedVoid("SessionDisplayModeChanged:", [&] { need(core_)->SessionDisplayModeChanged(static_cast<int32_t>(mode)); });
}
void WANSessionListPresenter::PerformSessionAction(const QList<std::shared_ptr<WANSessionListViewModel>>& rows,
                                                   qint64 action) {
    guardedVoid("PerformSessionAction:action:", [&] {
        std::vector<std::shared_ptr<zorvel_gen::SessionListViewModel>> core;
        core.reserve(rows.size());
        for (const auto& row : rows) {
            if (row && row->toCore()) core.push_back(row->toCore());
        }
        need(core_)->PerformSessionAction(core, static_cast<int32_t>(action));
    });
}
void WANSessionListPresenter::ApplyFilter(qint64 filter) {
    guardedVoid("ApplyFilter:", [&] { need(core_)->ApplyFilter(static_cast<int32_t>(filter)); });
}
void WANSessionListPresenter::ApplySort(qint64 sort) {
    guardedVoid("ApplySort:", [&] { need(core_)->ApplySort(static_cast<int32_t>(sort)); });
}
void WANSessionListPresenter::LoadMore() { guardedVoid("LoadMore", [&] { need(core_)->LoadMore(); }); }
bool WANSessionListPresenter::hasMore() { return guarded("hasMore", [&] { return need(core_)->hasMore(); }); }

std::shared_ptr<WANSessionSearchController> WANSessionListPresenter::searchController() {
    auto core = guarded("searchController", [&] { return need(core_)->searchController(); });
    if (!core) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto held = search_.lock(); held && held->toCore() == core) return held;
    auto made = std::make_shared<WANSessionSearchController>(std::move(core));
    search_ = made;
    return made;
}
