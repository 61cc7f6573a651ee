// The generated interfaces of the mail list: `SessionListPresenter`, the
// presenter the list screen drives (calling the screen back through its
// `SessionListInterface`), and `SessionListViewModel`, one row of the list
// as a cell shows it. Slot order is the order below.
//
// The screen calls the presenter on "main"; the presenter calls the screen
// back there too (synchronously after an operation, or posted after
// background work).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "presenters/zorvel_gen/session_list_interface.h"

namespace acd {
class ProxyModel;
}

namespace wan {
class Account;
class Attendee;
class Folder;
class Mail;
class Session;
class Tag;
}  // namespace wan

namespace zorvel_gen {

class SessionSearchController;

class SessionListViewModel {
public:
    virtual ~SessionListViewModel() = default;

    // A view model of the row; a null row gives one over nothing, which
    // answers false, 0 and empty texts.
    static std::shared_ptr<SessionListViewModel> ViewModelFromMail(const std::shared_ptr<wan::Mail>& mail);
    static std::shared_ptr<SessionListViewModel> ViewModelFromSession(const std::shared_ptr<wan::Session>& session);

    virtual bool hasRedFlag() = 0;
    virtual bool isRead() = 0;
    virtual bool hasAttachment() = 0;
    virtual bool hasReply() = 0;
    virtual bool hasForward() = 0;
    virtual int32_t mailCount() = 0;
    virtual std::string senderName() = 0;
    virtual std::chrono::system_clock::time_point sendDate() = 0;
    virtual std::string subject() = 0;
    virtual std::string brief() = 0;
    virtual std::shared_ptr<wan::Attendee> sender() = 0;
    virtual std::shared_ptr<wan::Mail> sendMail() = 0;
    virtual std::string errorDesc() = 0;
    virtual std::shared_ptr<wan::Mail> mail() = 0;
    virtual std::shared_ptr<wan::Session> session() = 0;
};

class SessionListPresenter {
public:
    virtual ~SessionListPresenter() = default;

    // A new presenter for the account's list; nothing is read or called back
    // until a folder or tag is chosen. Null for a null account or screen.
    static std::shared_ptr<SessionListPresenter> CreateInstance(const std::shared_ptr<wan::Account>& account,
                                                                const std::shared_ptr<SessionListInterface>& ui);

    virtual std::shared_ptr<acd::ProxyModel> proxyModel() = 0;
    virtual void ChangeAccount(const std::shared_ptr<wan::Account>& account) = 0;
    virtual void SetSearchUIInterface(const std::shared_ptr<SessionListInterface>& ui) = 0;
    virtual void ChangeFolder(const std::shared_ptr<wan::Folder>& folder) = 0;
    virtual void ChangeTag(const std::shared_ptr<wan::Tag>& tag) = 0;
    // 0: conversations; any other value: single mails.
    virtual void SessionDisplayModeChanged(int32_t mode) = 0;
    virtual void PerformSessionAction(const std::vector<std::shared_ptr<SessionListViewModel>>& rows,
                                      int32_t action) = 0;
    // 0: all; 1: unread only; 2: with attachments only.
    virtual void ApplyFilter(int32_t filter) = 0;
    // 0: newest first; 1: by sender; 2: by subject; 3: attachments first.
    virtual void ApplySort(int32_t sort) = 0;
    virtual void LoadMore() = 0;
    virtual bool hasMore() = 0;
    virtual std::shared_ptr<SessionSearchController> searchController() = 0;
};

}  // namespace zorvel_gen
