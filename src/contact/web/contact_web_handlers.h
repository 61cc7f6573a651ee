// The contacts kit's handlers of the web pages' request table, put in
// place of the table's "not available" stand-ins when the kit loads:
// - "getCompanyContactNavData" (module "navigate") and "getCompanyData"
//   (module "Contact"): on the event path, one page of the company
//   directory ("departmentId", "offset", "length") with its parent chain;
//   a new request cancels the entry's one before; an ordinary request, a
//   personal account and a failed request get the fixed empty answers;
// - "getJobInfo" (module "Contact"): the directory card of "email", first
//   the one stored here (when there is one), then the one fetched from the
//   service ({"resultCode": "success"} without "data" when the fetch
//   fails);
// - "loadMimeItem" (module "mms", and its open-API path under "Contact"):
//   the personal contact the page names, by item id, else by address, or
//   the contact the page sent when none is stored, with
//   "is_personal_contact" and "is_blacklist";
// - "getRecipientResolveData" (modules "recipient" and "Contact"): the
//   contacts matching "keyword" in the "domain" bits (local contacts and
//   the service by default), up to "maxCount" (50; at least 20), as
//   recipient items; a search without matches answers the empty list;
// - "/quenrak/openapi/mms/operateItems.txt" (module "Contact"): takes only
//   the permanent deletion of personal contacts; deletes the stored
//   contacts of "opTarget"'s "items" one after another and answers the
//   ids deleted, in request order, as "successTarget";
// - "syncContacts" (module "Contact"): syncs the account's contact folders
//   of the kinds the "type" bits name (1: 101; 2: 104 and 100; 8: 105;
//   16: 102; 32: 103) in one refresh; a failed sync answers a failure
//   with its message;
// - "queryMimeItems" (module "mms", and its open-API path under "Contact"):
//   the personal contacts of the folder "query"'s "tagId" names (else of
//   every folder of types 100 and 104) as page items, once with "total",
//   or on the event path as a live list whose changes are posted as
//   "dataEvent" under the page's event name until `unregisterModel`;
// - "getRecentRecipientList" (module "recipient", and its open-API path
//   under "Contact"): the contacts of the recent-recipient folder (type
//   101) as recipient items, once or as a live list like the one above;
// - "queryAddressBook" (module "Contact"): the system address book as
//   personal-contact items ("total" 0 where the platform installs none).
//
// Threads: each request returns at once; the database work runs on the
// handler's worker thread and the answers come on "main", except the
// fetched card, which comes where the contact module reports it. Work
// posted for a request holds the account and the answer function; the
// item and address-book handlers answer nothing once they are gone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "acd/filter_sort_sql_model.h"
#include "acd/model_delegate.h"
#include "contact.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "web_container/handler/i_ajax_handler.h"

namespace wan {

class CompanyContact;

namespace contactweb {

class GetCompanyContactNavDataHandler final : public IAjaxHandler {
public:
    using IAjaxHandler::IAjaxHandler;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
    void InterpectAjax(int32_t& type, const std::string& method, const json11::Json& params,
                       const std::string& event, const std::string& identifier, AjaxAnswer answer) override;
    bool IsEventRequest(int32_t&, const json11::Json&) override { return true; }

private:
    // The latest request's; touched on the caller's thread only.
    std::shared_ptr<zorvel_gen::ICancel> pending_;
};

class GetJobInfoHandler final : public IAjaxHandler {
public:
    using IAjaxHandler::IAjaxHandler;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
};

// The look-up runs inline in `InterpectAjax` on the worker thread
// "LoadMimeItemHandler" (`workerThread`): one request form, so no load or
// thread operation of its own.
class LoadMimeItemHandler final : public IAjaxHandler {
public:
    using IAjaxHandler::IAjaxHandler;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
};

class GetRecipientResolveDataHandler final : public IAjaxHandler {
public:
    using IAjaxHandler::IAjaxHandler;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;

private:
    // The rows of the latest answered search; touched on "main" only.
    std::vector<std::shared_ptr<Contact>> lastResults_;
};

class OperateItemsHandler final : public IAjaxHandler {
public:
    using IAjaxHandler::IAjaxHandler;
    bool AcceptRequest(const json11::Json& params) override;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
};

class SyncContactHandler final : public IAjaxHandler {
public:
    using IAjaxHandler::IAjaxHandler;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
};

// The live lists of contacts the pages register for: one model per event
// name, kept while an identifier holds it, each change posted on "main" as
// "dataEvent" under the name it was made for.
//
// One base for the recent recipients and the mime items, which differ only
// in their folders, sort, item form and event key: the request operations
// of each (the plain and the live query) are `InterpectAjax` and
// `liveQuery`, the thread is `thread()` and the item builder
// `appendItems`. The mime items' offset and length are not read, since no
// query uses them.
class LiveContactListHandler : public IAjaxHandler, public acd::ModelDelegate {
public:
    bool IsEventRequest(int32_t&, const json11::Json&) override { return true; }
    void unregisterModel(const std::string& identifier) override;
    void acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) override;

protected:
    using Model = acd::FilterSortSQLModel<Contact, Contact>;
    // What the model of a request lists: its condition and sort terms; an
    // empty condition answers the empty list and registers nothing.
    struct ListQuery {
        std::string condition;
        std::string sort;
    };
    LiveContactListHandler(std::shared_ptr<Account> account, const char* threadName, const char* eventKey)
        : IAjaxHandler(std::move(account)), threadName_(threadName), eventKey_(eventKey) {}

    virtual void appendItems(const std::vector<std::shared_ptr<Contact>>& rows, json11::Json::array& items) const = 0;
    // On the handler's thread.
    void liveQuery(const std::string& event, const std::string& identifier, std::function<ListQuery()> query,
                   AjaxAnswer answer);
    json11::Json listAnswer(const std::vector<std::shared_ptr<Contact>>& rows) const;
    const std::shared_ptr<zorvel_gen::PlatformThread>& thread() { return workerThread(threadName_); }

private:
    json11::Json modelAnswer(const Model& model) const;

    const char* const threadName_;
    const char* const eventKey_;
    // Touched on the handler's thread only.
    std::unordered_map<std::string, std::vector<std::shared_ptr<Model>>> modelsByIdentifier_;
    // The event name of each registered model, by its address. An entry
    // outlives its model until the next unregistration purges it; its weak
    // reference keeps the model's one allocation (made with make_shared)
    // from being reused meanwhile, and registering replaces whatever entry
    // the address has, so a model never reports under a stale name.
    std::unordered_map<const acd::Model*, std::pair<std::weak_ptr<Model>, std::string>> eventNameByModel_;
    std::unordered_map<std::string, std::weak_ptr<Model>> modelByEventName_;
};

class QueryMimeItemHandler final : public LiveContactListHandler {
public:
    explicit QueryMimeItemHandler(std::shared_ptr<Account> account)
        : LiveContactListHandler(std::move(account), "QueryMimeItemHandler", "eventId") {}
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
    void InterpectAjax(int32_t& type, const std::string& method, const json11::Json& params,
                       const std::string& event, const std::string& identifier, AjaxAnswer answer) override;

protected:
    void appendItems(const std::vector<std::shared_ptr<Contact>>& rows, json11::Json::array& items) const override;
};

class GetRecentRecipientListHandler final : public LiveContactListHandler {
public:
    explicit GetRecentRecipientListHandler(std::shared_ptr<Account> account)
        : LiveContactListHandler(std::move(account), "ajax.hanlder.GetRecentRecipientListHandler", "eventName") {}
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
    void InterpectAjax(int32_t& type, const std::string& method, const json11::Json& params,
                       const std::string& event, const std::string& identifier, AjaxAnswer answer) override;

protected:
    void appendItems(const std::vector<std::shared_ptr<Contact>>& rows, json11::Json::array& items) const override;
};

class QueryAddressBookHandler final : public IAjaxHandler {
public:
    using IAjaxHandler::IAjaxHandler;
    void InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) override;
};

// Puts the handlers above into the request table's rows, the contact
// counter into the common method's tag list, the module's item-id look-up
// behind the pages' "EditContact", and the module's default search into the
// combined search's contact part (its event part kept). Repeating it
// changes nothing.
void InstallContactWebHandlers();

}  // namespace contactweb
}  // namespace wan
