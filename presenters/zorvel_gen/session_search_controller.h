// The generated interface of the mail list's search: suggestions while the
// user types, a search of a term in a scope, paging through its results and
// the live list of result mails the list view shows. Slot order is the
// order below.
//
// Called by the user interface on "main". Progress reaches the screen
// through the list's `SessionListInterface`, also on "main".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/mail/zorvel_gen/mail_items.h"

namespace acd {
class ProxyModel;
}

namespace wan {
class Account;
class Folder;
class Tag;
}  // namespace wan

namespace zorvel_gen {

class SessionSearchController {
public:
    virtual ~SessionSearchController() = default;

    // Whether the network is reachable; nothing else is consulted.
    virtual bool hasMore() = 0;
    // The next page of the running search; nothing while a page is pending
    // or no search runs.
    virtual void LoadMore() = 0;
    // Each of the three narrows (or widens) later searches and drops the
    // running one.
    virtual void ChangeFolder(const std::shared_ptr<wan::Folder>& folder) = 0;
    virtual void ChangeAccount(const std::shared_ptr<wan::Account>& account) = 0;
    virtual void ChangeTag(const std::shared_ptr<wan::Tag>& tag) = 0;
    // Empty text: drops the running search. Else suggestions for the text
    // and a search of it in scope 0.
    virtual void SearchTermDidChange(const std::string& text) = 0;
    // No effect.
    virtual void SearchAttachment(bool attachment) = 0;
    // Nothing when the running search has this term and scope; else a new
    // search replaces it.
    virtual void StartSearch(const std::string& term, MailSearchScope scope) = 0;
    // Drops the running search and hides the loading state.
    virtual void ClearSearchStatus() = 0;
    // The result list, one object for the controller's whole life.
    virtual std::shared_ptr<acd::ProxyModel> searchProxyModel() = 0;
};

}  // namespace zorvel_gen
