// The Qt faces of the mail list's presenter: `WANSessionListPresenter` (the
// live list of a folder or tag, its mode, filter, sort and paging),
// `WANSessionSearchController` (the list's search, handed out by the
// presenter) and `WANSessionListViewModel` (one row as the list shows it).
// Each is held by the screens over one core object. Calls run on the
// caller's thread; a throw in the core is logged and gives the empty value.
// The screen objects given as `zorvel_gen::SessionListInterface` are the
// core's callback objects; the presenter keeps them for its life.
// (Each of these interfaces has one implementer, its screen: no Qt
// protocol stands between them and the core.)
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

#include "presenters/zorvel_gen/session_list.h"
#include "presenters/zorvel_gen/session_search_controller.h"

class WANAccount;
class WANAttendee;
class WANFolder;
class WANMail;
class WANSession;
class WANTag;

class WANSessionListViewModel {
public:
    explicit WANSessionListViewModel(std::shared_ptr<zorvel_gen::SessionListViewModel> core) : core_(std::move(core)) {}
    // A row over the mail or the conversation (a null one gives a row over
    // nothing, which answers false, 0 and empty texts).
    static std::shared_ptr<WANSessionListViewModel> ViewModelFromMail(const WANMail& mail);
    static std::shared_ptr<WANSessionListViewModel> ViewModelFromSession(const WANSession& session);
    const std::shared_ptr<zorvel_gen::SessionListViewModel>& toCore() const { return core_; }

    bool hasRedFlag();
    bool isRead();
    bool hasAttachment();
    bool hasReply();
    bool hasForward();
    qint32 mailCount();
    QString senderName();
    // Whole seconds since 1970 as the core keeps them, in UTC.
    QDateTime sendDate();
    QString subject();
    QString brief();
    WANAttendee sender();
    WANMail sendMail();
    QString errorDesc();
    WANMail mail();
    WANSession session();

private:
    const std::shared_ptr<zorvel_gen::SessionListViewModel> core_;
};

class WANSessionSearchController {
public:
    explicit WANSessionSearchController(std::shared_ptr<zorvel_gen::SessionSearchController> core)
        : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::SessionSearchController>& toCore() const { return core_; }

    bool hasMore();
    void LoadMore();
    void ChangeFolder(const WANFolder& folder);
    void ChangeAccount(const WANAccount& account);
    void ChangeTag(const WANTag& tag);
    void SearchTermDidChange(const QString& text);
    void SearchAttachment(bool attachment);
    void StartSearch(const QString& term, qint64 scope);
    void ClearSearchStatus();
    std::shared_ptr<acd::ProxyModel> searchProxyModel();

private:
    const std::shared_ptr<zorvel_gen::SessionSearchController> core_;
};

class WANSessionListPresenter {
public:
    explicit WANSessionListPresenter(std::shared_ptr<zorvel_gen::SessionListPresenter> core) : core_(std::move(core)) {}

    // A presenter of `account`'s mail list (null when the core makes none);
    // `ui` may be null (no callbacks).
    static std::shared_ptr<WANSessionListPresenter> CreateInstance(const WANAccount& account,
                                                                   std::shared_ptr<zorvel_gen::SessionListInterface> ui);
    // Null for a null core presenter.
    static std::shared_ptr<WANSessionListPresenter> fromCore(std::shared_ptr<zorvel_gen::SessionListPresenter> core);
    const std::shared_ptr<zorvel_gen::SessionListPresenter>& toCore() const { return core_; }

    std::shared_ptr<acd::ProxyModel> proxyModel();
    void ChangeAccount(const WANAccount& account);
    void SetSearchUIInterface(std::shared_ptr<zorvel_gen::SessionListInterface> ui);
    void ChangeFolder(const WANFolder& folder);
    void ChangeTag(const WANTag& tag);
    // 0 conversations, any other value single mails.
    void SessionDisplayModeChanged(qint64 mode);
    // Rows in order; a null row is left out.
    void PerformSessionAction(const QList<std::shared_ptr<WANSessionListViewModel>>& rows, qint64 action);
    // 0 all, 1 unread only, 2 with attachments only.
    void ApplyFilter(qint64 filter);
    // 0 date, 1 sender, 2 subject, 3 attachments first.
    void ApplySort(qint64 sort);
    void LoadMore();
    bool hasMore();
    // The same controller while a screen holds it; null when the core has
    // none.
    std::shared_ptr<WANSessionSearchController> searchController();

private:
    const std::shared_ptr<zorvel_gen::SessionListPresenter> core_;
};
