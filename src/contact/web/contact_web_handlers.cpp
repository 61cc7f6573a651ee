/*
 * Answers the web page's contact requests: directory pages, job cards, personal contact items,
 * recipient suggestions, recent recipients, the system address book, deletions and syncs. A
 * handler reads its JSON parameters, asks the contact or folder module, usually on a named worker
 * thread, and turns the rows into JSON; many answers are then posted to the main thread, while
 * others are called where the result arrives. Closures mostly hold the handler weakly, so a
 * running request does not keep it alive. The two list handlers share a live path, where a model
 * is kept per event name and its later changes go out as "dataEvent" notifications. The install
 * function at the end registers the handlers and gives the search module and the web container
 * their contact callbacks.
 */
#include "src/contact/web/contact_web_handlers.h"

#include <utility>
#include <cstdint>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "company_contact.h"
#include "contact.h"
#include "folder.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "driver/platform/platform_imp_holder.h"
#include "organization.h"
#include "src/contact/directory/contact_department.h"
#include "src/contact/directory/directory_requests.h"
#include "src/contact/item/web_contact_conversion.h"
#include "src/contact/tables/company_contact_job_info.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/zorvel_gen/address_book.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/sync/sync_item_reading.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "presenters/search/search_module.h"
#include "web_container/handler/ajax_handler_rows.h"
#include "web_container/module/contact_lookup.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/handlers/call_common_method_handler.h"
#include "web_container/handlers/recipient_json.h"

namespace wan {
namespace contactweb {

namespace {

// Names under which the handlers below ask `workerThread` for their thread. The two list handlers
// use `thread()` instead, and deletions run on the common handling thread.
constexpr const char* kDirectoryThread = "quib.hanlder.GetCompanyContactNavDataHandler";
constexpr const char* kJobInfoThread = "quib.hanlder.GetJobInfoHandler";
constexpr const char* kLoadItemThread = "LoadMimeItemHandler";
constexpr const char* kSyncThread = "quib.hanlder.SyncContactHandler";
constexpr const char* kAddressBookThread = "quib.hanlder.QueryAddressBookHandler";

// json11 gives a null value for a missing key, so an absent member, a null, a number or a bool all
// read as the empty string here. Callers cannot tell "absent" from "empty" by this result.
std::string webTextOf(const json11::Json& params, const char* key) {
    const auto& value = params[key];
    return value.is_string() ? value.string_value() : std::string();
}

// For parameters the page sends URL-encoded. Use it once per value: text that is already decoded
// and holds a percent sign would be changed again.
std::string webDecoded(const json11::Json& params, const char* key) {
    std::string text = webTextOf(params, key);
    return text.empty() ? text : zorvel::StringUtils::url_decode(text);
}

// Without a thread the work runs inline, so it may be finished, answer included, before this
// returns. Callers must therefore not hold a lock or count on code after the call running first.
void webRun(const std::shared_ptr<zorvel_gen::PlatformThread>& thread, std::function<void()> work) {
    if (thread) {
        thread->DispatchAsync(std::move(work));
    } else {
        work();
    }
}

// The closure owns both the answer and the value, so the caller's locals may go out of scope
// before the main thread runs it. An empty answer drops the value and posts nothing.
void webAnswerOnMain(const AjaxAnswer& answer, json11::Json value) {
    if (answer) postToMain([answer, value = std::move(value)] { answer(value); });
}

// Each instantiation is a plain function with the same signature, which lets the install function
// below register any handler class without writing a maker for it.
template <class Handler>
AjaxHandlerPtr makeContactHandler(const std::shared_ptr<Account>& account) {
    return std::make_shared<Handler>(account);
}

// Hands the address book's entries to the worker thread while the handler
// lives, where they become the page's items.
class AddressBookAnswer final : public zorvel_gen::AddressBookEntryCallback {
public:
    using Build = std::function<void(const std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>&)>;
    // The closure carries the weak handler check and the move to the worker thread; this class
    // only adapts it to the platform's callback interface.
    explicit AddressBookAnswer(Build build) : build_(std::move(build)) {}
    void call(const std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>& entries) override {
        if (build_) build_(entries);
    }

private:
    // Set once and then only read, so `call` needs no lock on whichever thread the platform
    // delivers the entries.
    const Build build_;
};

// Null entries are skipped and not counted, so "total" equals the length of "dataList" and not the
// number of entries handed in.
json11::Json addressBookItems(const std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>& entries,
                              const Account& account) {
    json11::Json::array items;
    for (const auto& entry : entries) {
        if (!entry) continue;
        auto row = ContactFromAddressBookEntry(*entry);
        auto item = ContactToWebMimeItem(*row, account);
        // Book entries have no server id: each item is known by its place.
        auto id = item.find("id");
        // A filled string id is kept; a missing, non-string or empty one becomes the item's index
        // in the output. For the entries A, null, B without ids, A gets "0" and B gets "1", since
        // the null adds no item.
        if (id == item.end() || !id->second.is_string() || id->second.string_value().empty()) {
            item["id"] = std::to_string(items.size());
        }
        items.emplace_back(std::move(item));
    }
    // Counted before the return statement, because building the answer moves `items` out.
    const int total = static_cast<int>(items.size());
    return json11::Json::object{{"total", total}, {"dataList", std::move(items)}, {"resultCode", "success"}};
}

// A null page gives the same shape with a total of 0 and three empty lists, which is how callers
// answer when there is no account, no module or a failed lookup. "total" is the organization's own
// figure, not the number of members in this page, since the request asks for a slice by offset and
// length.
json11::Json directoryPage(const std::shared_ptr<Organization>& page) {
    json11::Json::array parents, departments, members;
    int total = 0;
    if (page) {
        total = page->total();
        for (const auto& department : page->parent()) parents.push_back(DepartmentToNavJson(department));
        for (const auto& department : page->departments()) departments.push_back(DepartmentToNavJson(department));
        for (const auto& member : page->members()) members.push_back(MemberToNavJson(member));
    }
    return json11::Json::object{{"data", json11::Json::object{{"total", total},
                                                              {"parents", std::move(parents)},
                                                              {"departments", std::move(departments)},
                                                              {"members", std::move(members)}}},
                                {"resultCode", "success"}};
}

}  // namespace

// The short form has no request type, so it goes in as type 0 and gets the brief answer of the
// long form: no departments and the account's email. The local variable is needed because the long
// form takes the type by reference.
void GetCompanyContactNavDataHandler::InterpectAjax(const std::string& method, const json11::Json& params,
                                                    AjaxAnswer answer) {
    int32_t type = 0;
    InterpectAjax(type, method, params, "", "", std::move(answer));
}

void GetCompanyContactNavDataHandler::InterpectAjax(int32_t& type, const std::string&, const json11::Json& params,
                                                    const std::string&, const std::string&, AjaxAnswer answer) {
    // A handler follows one directory lookup at a time: a new request, even one of type 0, cancels
    // the previous one first. `pending_` is not cleared when a lookup ends, so the cancel can also
    // reach one that has already finished.
    if (pending_) pending_->cancel();
    auto account = this->account();
    if (type == 0) {
        if (answer) answer(json11::Json::object{{"departments", json11::Json::array{}},
                                                {"email", account ? account->email() : ""}});
        return;
    }
    const auto& thread = workerThread(kDirectoryThread);
    auto contacts = ContactModule::GetInstance();
    // Only accounts of type 0 are asked for a directory here; others get the empty page at once,
    // on the calling thread.
    if (!account || account->accountType() != 0 || !contacts) {
        if (answer) answer(directoryPage(nullptr));
        return;
    }
    // The lookup must not keep the handler alive. A page that arrives after the handler is gone is
    // dropped, while the failure callback needs no handler and answers the empty page regardless.
    std::weak_ptr<GetCompanyContactNavDataHandler> weak = weakSelf<GetCompanyContactNavDataHandler>();
    const std::string departmentId = webTextOf(params, "departmentId");
    pending_ = contacts->getOrganization(
        "", departmentId, params["offset"].int_value(), params["length"].int_value(), account,
        [weak, thread, answer](const std::shared_ptr<Organization>& page) {
            if (!weak.lock()) return;
            // The page is turned into JSON on the worker thread, as a department can have many
            // members; only the finished value goes to the main thread.
            webRun(thread, [page, answer] { webAnswerOnMain(answer, directoryPage(page)); });
        },
        [answer](const ErrorPtr&) {
            if (answer) answer(directoryPage(nullptr));
        });
}

// The page may be answered twice: first with the card stored here, if there is one, and again when
// the module's lookup ends. The answer callback must accept both calls.
void GetJobInfoHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    const std::string email = webTextOf(params, "email");
    auto account = this->account();
    webRun(workerThread(kJobInfoThread), [email, account, answer] {
        auto module = ContactModule::GetInstance();
        if (!module) {
            webAnswerOnMain(answer, CommonAjaxUtil::NotAvailableResult("company directory"));
            return;
        }
        // A stored card does not end the request. The lookup below still runs, so that a card
        // changed since it was stored reaches the page with the second answer.
        if (auto stored = module->getLocalCompanyContactInfo(email, account)) {
            webAnswerOnMain(answer, json11::Json::object{{"resultCode", "success"}, {"data", CompanyContactToJobInfoJson(*stored)}});
        }
        module->getCompanyContactInfo(
            email, account,
            [answer](const std::string&, const std::shared_ptr<CompanyContact>& card) {
                if (!answer) return;
                json11::Json::object result{{"resultCode", "success"}};
                // Without a card the answer has no "data" member, the same as the failure answer
                // below, so the page has to check for "data" and not only for the result code.
                if (card) result["data"] = CompanyContactToJobInfoJson(*card);
                answer(result);
            },
            [answer](const std::string&, const ErrorPtr&) {
                if (answer) answer(json11::Json::object{{"resultCode", "success"}});
            });
    });
}

// Finds the personal contact that matches what the page sent and answers it with two flags. The
// values are decoded on the calling thread and copied into the closure; the table lookups run on
// the worker thread.
void LoadMimeItemHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    const std::string itemId = webDecoded(params, "itemId");
    const std::string email = webDecoded(params, "email");
    const std::string name = webDecoded(params, "name");
    const std::string phone = webDecoded(params, "phone");
    if (webTextOf(params, "storageType") != kPersonalContactCjType) {
        // Other items are the service's to load; the page must not wait.
        if (answer) answer(json11::Json::object{{"resultCode", "failure"}});
        return;
    }
    std::weak_ptr<LoadMimeItemHandler> weak = weakSelf<LoadMimeItemHandler>();
    auto account = this->account();
    webRun(workerThread(kLoadItemThread), [weak, account, itemId, email, name, phone, answer] {
        auto self = weak.lock();
        if (!self || !account) return;
        auto contacts = ContactModule::GetInstance();
        auto folders = CommonAjaxUtil::GetFolderModule();
        // A contact made only in memory from the page's values. It serves as the search key for
        // both lookups below and, when nothing is stored, as the item to answer with.
        auto sent = std::make_shared<MutableContact>();
        sent->setItemID(itemId);
        sent->setEmail(email);
        sent->setName(name);
        sent->setMobile(phone);
        json11::Json::object data;
        auto stored = FindPersonalContact(sent, folders, account);
        if (stored) {
            // The extension rows exist only for a stored contact. Without the contact module the
            // item is still built, just with no extra fields.
            auto fields = contacts ? contacts->findExtendList(stored, account)
                                   : std::vector<std::shared_ptr<BadKeyValue>>{};
            data = ContactToWebMimeItem(*stored, fields, *account);
        } else {
            // For an unknown contact the page gets back an item built from its own itemId, email,
            // name and phone, with "is_personal_contact" false.
            data = ContactToWebMimeItem(*sent, *account);
        }
        // Set after the conversion so that these flags replace any of the same name in the item.
        // The block check uses the values the page sent, not the stored row, so an address that is
        // no personal contact can still be reported as blocked.
        data["is_personal_contact"] = stored != nullptr;
        data["is_blacklist"] = FindBlockedContact(sent, folders, account) != nullptr;
        webAnswerOnMain(answer, json11::Json::object{
                                    {"email", account->email()}, {"resultCode", "success"}, {"data", std::move(data)}});
    });
}

namespace {

// Only "1", true and the number 1 mean yes among strings, bools and numbers: "0", "true" and 2 all
// mean no. Any other kind, an absent parameter included, means yes, so a page that does not send
// the flag gets its search.
bool webNeedResolve(const json11::Json& value) {
    if (value.is_string()) return value.string_value() == "1";
    if (value.is_bool()) return value.bool_value();
    if (value.is_number()) return value.number_value() == 1;
    return true;
}

}  // namespace

void GetRecipientResolveDataHandler::InterpectAjax(const std::string&, const json11::Json& params,
                                                   AjaxAnswer answer) {
    const std::string keyword = webTextOf(params, "keyword");
    // An absent count means 50, and anything below 21 becomes 20, negative numbers included: 5
    // gives 20, 20 gives 20, 21 stays 21. There is no upper bound here.
    int32_t limit = params["maxCount"].is_null() ? 50 : CommonAjaxUtil::JsonIntValue(params["maxCount"]);
    if (limit < 21) limit = 20;
    const auto& domainValue = params["domain"];
    // An absent domain gives 10, but one that is present and not a number gives 0, so a number
    // sent as a string is not read as that number.
    const int32_t domain = domainValue.is_null() ? 10 : (domainValue.is_number() ? domainValue.int_value() : 0);
    auto module = ContactModule::GetInstance();
    // These requests are answered at once without a search. `lastResults_` is left as it was, so
    // it still holds the rows of the last search that ended.
    if (keyword.empty() || !webNeedResolve(params["needResolve"]) || !module) {
        if (answer) {
            answer(json11::Json::object{
                {"dataList", json11::Json::array{}}, {"hasMore", true}, {"resultCode", "success"}});
        }
        return;
    }
    std::weak_ptr<GetRecipientResolveDataHandler> weak = weakSelf<GetRecipientResolveDataHandler>();
    module->searchContactsWithReq(
        keyword, domain, limit, true, true, account(), nullptr,
        [weak, keyword, limit, answer](const std::string&, const ContactModule::Contacts& rows) {
            auto self = weak.lock();
            if (!self) return;
            // Replaced as a whole by each search that ends while the handler lives. With two
            // searches running, the rows kept are those of the one that ended last, not of the one
            // that started last.
            self->lastResults_ = rows;
            zorvel::Logger::debug("GetRecipientResolveDataHandler result:");
            for (const auto& row : rows) {
                if (!row) continue;
                zorvel::Logger::debug(FormatText("recipient = %s, %s", LogSafeText(row->email()).c_str(),
                                                 LogSafeText(row->name()).c_str()));
            }
            std::vector<json11::Json> items;
            ContactsToRecipientJson(rows, items);
            // A search without matches still ends the page's wait.
            json11::Json::object result{
                {"dataList", std::move(items)}, {"keyword", keyword}, {"resultCode", "success"}};
            // A full page is taken as a sign of more rows: with a limit of 50, 50 rows set
            // "hasMore", while 49 leave the member out instead of setting it to false. The rows
            // found are counted, not the items built from them.
            if (static_cast<int64_t>(rows.size()) >= limit) result["hasMore"] = true;
            if (answer) answer(result);
        });
}

namespace {

// One request's deletions. Each starts once the previous one has ended, so
// the shared worker thread only finds contacts and never waits for the
// service.
struct ContactDeletions : std::enable_shared_from_this<ContactDeletions> {
    std::shared_ptr<Account> account;
    std::vector<std::string> items;
    // The index of the first id not yet tried. Only `step` moves it, and the next step is started
    // when the current deletion has ended, so `next` and `deleted` need no lock.
    size_t next = 0;
    json11::Json::array deleted;
    AjaxAnswer answer;

    // Skips ids without a stored contact, starts one deletion and returns; its callbacks lead to
    // the next step. For the ids a, b, c with b unknown, the first step starts a, the second skips
    // b and starts c, and the third finds nothing left and answers with a and c.
    void step() {
        auto contacts = ContactModule::GetInstance();
        auto folders = CommonAjaxUtil::GetFolderModule();
        while (next < items.size()) {
            // Advanced before the deletion starts, so a failed one is not tried again and the
            // chain always moves on.
            const std::string id = items[next++];
            auto stored = contacts ? contacts->findContactWithItemID(id, account) : nullptr;
            if (!stored) continue;
            auto folder = folders ? folders->folderWithFolderRid(account, static_cast<int64_t>(stored->folderRID()))
                                  : nullptr;
            // Once the handler has returned, the callbacks are what keeps this object alive
            // between steps. It must therefore be owned by a shared pointer, as the handler makes
            // it.
            auto self = shared_from_this();
            contacts->deleteContact(
                stored->mutableCopy(), {}, folder, account,
                [self, id] {
                    self->deleted.emplace_back(id);
                    // Both callbacks resume, so one refused deletion does not stop the rest. Its
                    // id is only missing from the answered list.
                    self->resume();
                },
                [self](const ErrorPtr&) { self->resume(); });
            return;
        }
        // The result code is "success" even if some deletions failed or some ids were unknown; the
        // page learns which contacts are gone from "items".
        webAnswerOnMain(answer, json11::Json::object{{"resultCode", "success"},
                                                     {"successTarget", json11::Json::object{{"items", deleted}}}});
    }
    // Goes back to the common handling thread instead of calling `step` from the callback, because
    // `step` reads the tables and the callback may come on another thread. With a thread present,
    // a long list of ids also does not deepen the callback's stack.
    void resume() {
        auto self = shared_from_this();
        webRun(CommonAjaxUtil::GetThread(kCommonAjaxHandleThread), [self] { self->step(); });
    }
};

}  // namespace

// Both parameters are compared as sent, without decoding. Only the permanent deletion of personal
// contacts is done here.
bool OperateItemsHandler::AcceptRequest(const json11::Json& params) {
    return webTextOf(params, "storageType") == kPersonalContactCjType && webTextOf(params, "op") == "delete_permanent";
}

void OperateItemsHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    std::string error;
    // "opTarget" is URL-encoded JSON text of the form {"items": [ids]}. If it does not parse, the
    // result is a null value whose item list is empty, so `error` needs no check: the request ends
    // in the empty-list answer below.
    const auto target = json11::Json::parse(zorvel::StringUtils::url_decode(webTextOf(params, "opTarget")), error);
    std::vector<std::string> items;
    for (const auto& item : target["items"].array_items()) {
        if (item.is_string()) items.push_back(item.string_value());
    }
    if (items.empty() || !AcceptRequest(params)) {
        webAnswerOnMain(answer, CommonAjaxUtil::EmptyListResult(account()));
        return;
    }
    auto deletions = std::make_shared<ContactDeletions>();
    deletions->account = account();
    deletions->items = std::move(items);
    deletions->answer = std::move(answer);
    // Started through `resume` so that the first table lookup already runs on the handling thread.
    // The fields must be set before this call, as the step may start at once.
    deletions->resume();
}

void SyncContactHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    // Maps each bit of the request's "type" to the folder types it syncs. A type of 18 is 2 + 16
    // and so chooses the folders of types 104 and 100, then those of 102. Bits without an entry,
    // such as 4, choose nothing.
    static const std::vector<std::pair<int32_t, std::vector<int32_t>>> kKinds = {
        {1, {101}}, {2, {104, 100}}, {8, {105}}, {16, {102}}, {32, {103}}};
    std::weak_ptr<SyncContactHandler> weak = weakSelf<SyncContactHandler>();
    auto account = this->account();
    webRun(workerThread(kSyncThread), [weak, account, params, answer] {
        if (!weak.lock()) return;
        const auto& type = params["type"];
        // A request without a type syncs nothing and gets an empty array, not an object with a
        // result code.
        if (type.is_null()) {
            if (answer) answer(json11::Json::array{});
            return;
        }
        auto contacts = ContactModule::GetInstance();
        if (!contacts) {
            if (answer) answer(CommonAjaxUtil::NotAvailableResult("contacts"));
            return;
        }
        // Read as a signed 32-bit number: a fraction is cut off (2.5 is 2),
        // a wider integer keeps its low 32 bits (2^32 + 16 is 16), and a
        // value that is no number is 0.
        const int32_t bits = type.int_value();
        // Stays empty when no known bit is set or there is no folder module. The refresh is still
        // called then, and its callbacks give the page its answer.
        ContactModule::Folders chosen;
        if (auto folders = CommonAjaxUtil::GetFolderModule()) {
            for (const auto& [bit, types] : kKinds) {
                if ((bits & bit) == 0) continue;
                for (auto& folder : folders->foldersWithTypes(account, types)) chosen.push_back(folder);
            }
        }
        contacts->refreshContactInFolders(
            chosen, account,
            [answer] {
                if (answer) answer(json11::Json::object{{"resultCode", "success"}});
            },
            [answer](const ErrorPtr& error) {
                // The page must not show a failed sync as done.
                if (answer) answer(CommonAjaxUtil::FailureResult(error ? error->error_msg() : std::string()));
            });
    });
}

namespace {

// The two folder types an item list covers, the same pair that bit 2 chooses in the sync above.
constexpr int32_t kPersonalFolderType = 100;
constexpr int32_t kGroupFolderType = 104;

// "query" is URL-encoded JSON text; text that does not parse, or has no string "tagId", gives the
// empty string. The value is copied into the returned string before the parsed JSON it belongs to
// is destroyed, so this must not be changed to return a reference.
std::string webTagIdOf(const json11::Json& params) {
    std::string error;
    return json11::Json::parse(zorvel::StringUtils::url_decode(webTextOf(params, "query")), error)["tagId"]
        .string_value();
}

// A tag that names a personal folder, or failing that a group folder, lists that folder alone. A
// tag that names neither lists every folder of both types, so an unknown tag widens the list
// instead of emptying it. The result is empty when there is no folder module or no such folder.
std::vector<std::shared_ptr<Folder>> webItemFolders(const std::shared_ptr<Account>& account, const std::string& tagId) {
    auto folders = CommonAjaxUtil::GetFolderModule();
    if (!folders) return {};
    auto folder = folders->folderWithFolderIdAndType(account, tagId, kPersonalFolderType);
    if (!folder) folder = folders->folderWithFolderIdAndType(account, tagId, kGroupFolderType);
    if (folder) return {folder};
    return folders->foldersWithTypes(account, {kPersonalFolderType, kGroupFolderType});
}

// Needs an account, which is dereferenced for each item; the callers check it first. The extension
// rows are looked up contact by contact, so the cost grows with the list, and this belongs on a
// worker thread.
void webAppendItems(const std::vector<std::shared_ptr<Contact>>& contacts, const std::shared_ptr<Account>& account,
                    json11::Json::array& items) {
    auto module = ContactModule::GetInstance();
    for (const auto& contact : contacts) {
        if (!contact) continue;
        auto fields = module ? module->findExtendList(contact, account) : std::vector<std::shared_ptr<BadKeyValue>>{};
        items.emplace_back(ContactToWebMimeItem(*contact, fields, *account));
    }
}

// Null when the model's object at that place is not a contact. Callers pass the null on or test
// it, so code that takes these rows has to cope with null entries.
std::shared_ptr<Contact> webRowAt(const acd::Model& model, ACDIP ip) {
    return std::dynamic_pointer_cast<Contact>(model.objectAtACDIP(ip).objectValue());
}

// What a list request answers when there is nothing it can list (no
// account, no contact kit in the process, the handler gone): the page waits
// for one answer, so it gets the empty list.
json11::Json webEmptyList() {
    return json11::Json::object{{"dataList", json11::Json::array{}}, {"resultCode", "success"}};
}

}  // namespace

// `appendItems` is the part each list handler supplies, so the one-time list, the first live
// answer and the later changes of a handler show a row in the same form.
json11::Json LiveContactListHandler::listAnswer(const std::vector<std::shared_ptr<Contact>>& rows) const {
    json11::Json::array items;
    appendItems(rows, items);
    return json11::Json::object{{"dataList", std::move(items)}, {"resultCode", "success"}};
}

// Reads section 0 only, the one section these flat lists use.
json11::Json LiveContactListHandler::modelAnswer(const Model& model) const {
    std::vector<std::shared_ptr<Contact>> rows;
    for (uint32_t i = 0; i < model.numberOfObjects(); ++i) rows.push_back(webRowAt(model, makeACDIP(0, i)));
    return listAnswer(rows);
}

// Answers a list and keeps it live. `modelsByIdentifier_` owns the models; the event table and the
// name table refer to them weakly. Requests for the same event share one model, whose condition
// and sort come from the request that created it. These tables are used on the delivery thread,
// which is why the whole body runs there.
void LiveContactListHandler::liveQuery(const std::string& event, const std::string& identifier,
                                       std::function<ListQuery()> query, AjaxAnswer answer) {
    std::weak_ptr<LiveContactListHandler> weak = weakSelf<LiveContactListHandler>();
    const auto delivery = thread();
    webRun(delivery, [weak, delivery, event, identifier, query, answer] {
        auto self = weak.lock();
        auto contacts = ContactModule::GetInstance();
        if (!self || !self->account() || !contacts) return webAnswerOnMain(answer, webEmptyList());
        // The folders come first: without them the page gets the empty list
        // and nothing is registered, even while a model of the event lives.
        const ListQuery list = query();
        if (list.condition.empty()) return webAnswerOnMain(answer, self->listAnswer({}));
        auto model = self->modelByEventName_[event].lock();
        if (model) {
            // A living model answers at once with the rows it holds at this moment; whatever it
            // loads or changes later reaches the page as a delta.
            webAnswerOnMain(answer, self->modelAnswer(*model));
        } else {
            model = contacts->contactModel(list.condition, list.sort, "", self->account(), delivery);
            self->modelByEventName_[event] = model;
            model->addDelegate(std::static_pointer_cast<LiveContactListHandler>(self->shared_from_this()));
            // The callback is stored in the model's own engine, so a strong pointer in it would be
            // a cycle that keeps the model alive after its identifier is unregistered.
            std::weak_ptr<Model> weakModel = model;
            // Set on the delivery thread before the first rows can arrive.
            model->engine()->setFirstLoadCallback([weak, weakModel, answer] {
                auto handler = weak.lock();
                auto loaded = weakModel.lock();
                if (handler && loaded && answer) webAnswerOnMain(answer, handler->modelAnswer(*loaded));
            });
        }
        // This is the reference that keeps the model alive once this closure ends. The same
        // identifier may hold several models, and all of them go when it is unregistered.
        self->modelsByIdentifier_[identifier].push_back(model);
        // Assigned, not added: an entry left by a model that is gone must
        // never keep a model registered now from being heard.
        self->eventNameByModel_.insert_or_assign(model.get(), std::make_pair(std::weak_ptr<Model>(model), event));
    });
}

// Drops the identifier's hold on its models. A model that another identifier also holds stays
// alive and keeps sending its changes. The work runs on the delivery thread, in turn with
// `liveQuery` and the model's changes.
void LiveContactListHandler::unregisterModel(const std::string& identifier) {
    std::weak_ptr<LiveContactListHandler> weak = weakSelf<LiveContactListHandler>();
    webRun(thread(), [weak, identifier] {
        auto self = weak.lock();
        if (!self) return;
        // Must come before the sweep: a model expires only when its last owner is gone, and the
        // loop then finds its entry. The event table may keep an expired entry, which the next
        // query of that event replaces.
        self->modelsByIdentifier_.erase(identifier);
        for (auto it = self->eventNameByModel_.begin(); it != self->eventNameByModel_.end();) {
            it = it->second.first.expired() ? self->eventNameByModel_.erase(it) : std::next(it);
        }
    });
}

// Turns a model's change into one "dataEvent" notification that carries the event name and the
// inserted, updated and removed rows. The table is keyed by the model's address, which another
// model can get after the first is freed, so the weak pointer stored beside the name is checked as
// well.
void LiveContactListHandler::acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) {
    auto found = eventNameByModel_.find(model);
    if (!model || found == eventNameByModel_.end() || found->second.first.expired()) return;
    // Builds the item through the same `appendItems` as the list. A row that is not a contact, or
    // that yields no item, still gets an entry with its "deltaIndex", so the number of entries
    // matches the delta.
    auto itemAt = [&](ACDIP ip) {
        json11::Json::array one;
        if (auto row = webRowAt(*model, ip)) appendItems({row}, one);
        json11::Json::object item = one.empty() ? json11::Json::object{} : one[0].object_items();
        // json11 holds numbers as int or double, so the position goes out as a double, which is
        // exact for integers up to 2^53.
        item["deltaIndex"] = static_cast<double>(ip);
        return item;
    };
    json11::Json::array inserted, updated, removed;
    for (auto ip : delta.inserted) inserted.emplace_back(itemAt(ip));
    for (auto ip : delta.updated) updated.emplace_back(itemAt(ip));
    // A removed row can no longer be read from the model, so only its position is sent.
    for (auto ip : delta.removed) removed.emplace_back(json11::Json::object{{"deltaIndex", static_cast<double>(ip)}});
    json11::Json::object payload{
        {eventKey_, found->second.second},
        {"deltaData", json11::Json::object{{"insert", std::move(inserted)},
                                           {"update", std::move(updated)},
                                           {"delete", std::move(removed)}}}};
    // The payload is finished before the post, so the main thread does not touch the model, which
    // may have changed again by then.
    postToMain([payload = std::move(payload)] {
        NotificationCenter::defaultCenter()->postNotification("dataEvent", payload);
    });
}

void QueryMimeItemHandler::appendItems(const std::vector<std::shared_ptr<Contact>>& rows,
                                       json11::Json::array& items) const {
    webAppendItems(rows, account(), items);
}

void QueryMimeItemHandler::InterpectAjax(const std::string& method, const json11::Json& params, AjaxAnswer answer) {
    int32_t type = 0;
    InterpectAjax(type, method, params, "", "", std::move(answer));
}

// Type 1 with an event name asks for a live list; anything else gets a one-time list. The one-time
// answer also has a "total", which the live one does not.
void QueryMimeItemHandler::InterpectAjax(int32_t& type, const std::string&, const json11::Json& params,
                                         const std::string& event, const std::string& identifier, AjaxAnswer answer) {
    if (webTextOf(params, "storageType") != kPersonalContactCjType) {
        // Other items are the service's to list; the page must not wait.
        if (answer) answer(json11::Json::object{{"resultCode", "failure"}});
        return;
    }
    const std::string tagId = webTagIdOf(params);
    auto account = this->account();
    if (type == 1 && !event.empty()) {
        // Runs later, on the delivery thread, so it holds the account and the tag by value.
        // Folders with the rids 7 and 9 give "folderRID = 7 OR folderRID = 9".
        return liveQuery(event, identifier, [account, tagId] {
            std::string condition;
            for (const auto& folder : webItemFolders(account, tagId)) {
                condition += (condition.empty() ? "" : " OR ") + std::string("folderRID = ") +
                             std::to_string(folder->rid());
            }
            // No folder lists nothing rather than every contact.
            return ListQuery{condition.empty() ? "0" : condition, "groupName:0,email:0"};
        }, std::move(answer));
    }
    std::weak_ptr<QueryMimeItemHandler> weak = weakSelf<QueryMimeItemHandler>();
    webRun(thread(), [weak, account, tagId, answer] {
        auto contacts = ContactModule::GetInstance();
        json11::Json::array items;
        int total = 0;
        // Each of these cases still answers, with an empty list and a total of 0, because the page
        // waits for one. The check also guards the use of the account by the item conversion
        // below.
        if (!weak.lock() || !account || !contacts) {
            return webAnswerOnMain(answer, json11::Json::object{
                                               {"dataList", std::move(items)}, {"total", total}, {"resultCode", "success"}});
        }
        for (const auto& folder : webItemFolders(account, tagId)) {
            const auto rows = contacts->findContactsInFolder(folder, account);
            total += static_cast<int>(rows.size());
            webAppendItems(rows, account, items);
        }
        webAnswerOnMain(answer, json11::Json::object{
                                    {"dataList", std::move(items)}, {"total", total}, {"resultCode", "success"}});
    });
}

namespace {

constexpr int32_t kRecentRecipientFolderType = 101;

// The account's first folder of the type, or null when there is none or no folder module. Both the
// live and the one-time list rely on this, so they show the same folder.
std::shared_ptr<Folder> webRecentFolder(const std::shared_ptr<Account>& account) {
    auto folders = CommonAjaxUtil::GetFolderModule();
    auto found = folders ? folders->foldersWithType(account, kRecentRecipientFolderType) : std::vector<std::shared_ptr<Folder>>{};
    return found.empty() ? nullptr : found.front();
}

}  // namespace

// The recipients go into a list of their own first and are then moved over, so entries already in
// `items` stay in place.
void GetRecentRecipientListHandler::appendItems(const std::vector<std::shared_ptr<Contact>>& rows,
                                                json11::Json::array& items) const {
    std::vector<json11::Json> recipients;
    ContactsToRecipientJson(rows, recipients);
    for (auto& recipient : recipients) items.push_back(std::move(recipient));
}

void GetRecentRecipientListHandler::InterpectAjax(const std::string& method, const json11::Json& params,
                                                  AjaxAnswer answer) {
    int32_t type = 0;
    InterpectAjax(type, method, params, "", "", std::move(answer));
}

// The request's parameters are not read: the recent recipients are one list per account, and only
// the type and the event name decide how it is answered.
void GetRecentRecipientListHandler::InterpectAjax(int32_t& type, const std::string&, const json11::Json&,
                                                  const std::string& event, const std::string& identifier,
                                                  AjaxAnswer answer) {
    auto account = this->account();
    if (type == 1 && !event.empty()) {
        return liveQuery(event, identifier, [account] {
            auto folder = webRecentFolder(account);
            // Without a recent folder the condition is empty, which `liveQuery` answers with the
            // empty list and no model. A later request for the same event looks for the folder
            // again.
            return ListQuery{folder ? "folderRID = " + std::to_string(folder->rid()) : "", "rid:1,email:1"};
        }, std::move(answer));
    }
    std::weak_ptr<GetRecentRecipientListHandler> weak = weakSelf<GetRecentRecipientListHandler>();
    webRun(thread(), [weak, account, answer] {
        auto self = weak.lock();
        auto contacts = ContactModule::GetInstance();
        if (!self || !account) return webAnswerOnMain(answer, webEmptyList());
        auto folder = webRecentFolder(account);
        // A missing folder or contact module gives an empty row list, which takes the same way
        // through `listAnswer` and so has the same shape.
        webAnswerOnMain(answer, self->listAnswer(folder && contacts ? contacts->findContactsInFolder(folder, account)
                                                                    : ContactModule::Contacts{}));
    });
}

void QueryAddressBookHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    const auto& thread = workerThread(kAddressBookThread);
    const bool validEmail = params["validEmail"].is_null() ? false : params["validEmail"].bool_value();
    // Present, "flat" is its boolean value (null or another kind is false);
    // only an absent one is true.
    const bool flat = params.object_items().count("flat") ? params["flat"].bool_value() : true;
    std::weak_ptr<QueryAddressBookHandler> weak = weakSelf<QueryAddressBookHandler>();
    auto account = this->account();
    // Shared by the platform's callback and the case without a book. It may be called on any
    // thread: it stops if the handler is gone and otherwise moves on to the worker thread. The
    // entries are copied into that closure because the reference is only sure to hold during the
    // call.
    auto build = [weak, thread, account, answer](
                     const std::vector<std::shared_ptr<zorvel_gen::AddressBookEntry>>& entries) {
        if (!weak.lock()) return;
        webRun(thread, [account, answer, entries] {
            if (!account) return;
            webAnswerOnMain(answer, addressBookItems(entries, *account));
        });
    };
    auto holder = PlatformImpHolder::sharedInstance();
    auto book = holder ? holder->address_book.load() : nullptr;
    if (!book) {
        // No system address book on this platform: an empty book.
        build({});
        return;
    }
    // The callback object takes over `build`, which must not be used after this line. It keeps the
    // closure, and with it the answer, until the platform is done with it.
    book->asyncAllContacts(validEmail ? 1 : 0, flat, std::make_shared<AddressBookAnswer>(std::move(build)));
}

// Connects the contact code to the web container and the search module, which reach it only
// through these callbacks and makers. The callbacks ask for the contact module at each call, so
// this may run before the module exists; until then they give no contact, no search results and a
// count of 0.
void InstallContactWebHandlers() {
    SetContactLookup([](const std::string& itemID, const std::vector<std::shared_ptr<Folder>>& folders,
                        const std::shared_ptr<Account>& account) -> std::shared_ptr<Contact> {
        auto contacts = ContactModule::GetInstance();
        return contacts ? contacts->findContactWithItemIDInFolders(itemID, folders, account) : nullptr;
    });
    // The parts are read, changed in one member and set again, so that the other search parts stay
    // as they were registered.
    auto parts = SearchModuleParts::Get();
    parts.contacts = [](const std::string& keyword, bool mergeSameAddress, bool flat,
                        const std::shared_ptr<Account>& account,
                        const std::shared_ptr<zorvel_gen::SearchContactFinalCallback>& done)
        -> std::shared_ptr<zorvel_gen::ICancel> {
        auto contacts = ContactModule::GetInstance();
        if (!contacts) {
            // Without the contact module the search still ends with an empty result, so a caller
            // that waits for this callback is not left waiting. There is nothing to cancel, hence
            // the null handle.
            if (done) done->call(keyword, {});
            return nullptr;
        }
        return contacts->searchContactsWithDefaultReq(
            keyword, mergeSameAddress, flat, account, nullptr,
            [done](const std::string& searched, const ContactModule::Contacts& found) {
                if (done) done->call(searched, found);
            });
    };
    SearchModuleParts::Set(std::move(parts));
    // A handler class may be registered under several pairs of group and method, as the page uses
    // both short names and path names for the same request. A new name for a request needs only
    // another line here.
    ReplaceAjaxHandlerMaker("navigate", "getCompanyContactNavData", makeContactHandler<GetCompanyContactNavDataHandler>);
    ReplaceAjaxHandlerMaker("Contact", "getCompanyData", makeContactHandler<GetCompanyContactNavDataHandler>);
    CallCommonMethodHandler::SetContactCounter(
        [](const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account) -> int64_t {
            auto contacts = ContactModule::GetInstance();
            // Loads the folder's contacts to count them, so the cost grows with the size of the
            // folder.
            return contacts ? static_cast<int64_t>(contacts->findContactsInFolder(folder, account).size()) : 0;
        });
    ReplaceAjaxHandlerMaker("Contact", "getJobInfo", makeContactHandler<GetJobInfoHandler>);
    ReplaceAjaxHandlerMaker("mms", "loadMimeItem", makeContactHandler<LoadMimeItemHandler>);
    ReplaceAjaxHandlerMaker("Contact", "/quenrak/openapi/mms/loadMimeItem.txt", makeContactHandler<LoadMimeItemHandler>);
    ReplaceAjaxHandlerMaker("recipient", "getRecipientResolveData", makeContactHandler<GetRecipientResolveDataHandler>);
    ReplaceAjaxHandlerMaker("Contact", "getRecipientResolveData", makeContactHandler<GetRecipientResolveDataHandler>);
    ReplaceAjaxHandlerMaker("Contact", "/quenrak/openapi/mms/operateItems.txt", makeContactHandler<OperateItemsHandler>);
    ReplaceAjaxHandlerMaker("Contact", "syncContacts", makeContactHandler<SyncContactHandler>);
    ReplaceAjaxHandlerMaker("mms", "queryMimeItems", makeContactHandler<QueryMimeItemHandler>);
    ReplaceAjaxHandlerMaker("Contact", "/quenrak/openapi/mms/queryMimeItems.txt", makeContactHandler<QueryMimeItemHandler>);
    ReplaceAjaxHandlerMaker("recipient", "getRecentRecipientList", makeContactHandler<GetRecentRecipientListHandler>);
    ReplaceAjaxHandlerMaker("Contact", "/quenrak/openapi/recipient/getRecentRecipientList.txt",
                            makeContactHandler<GetRecentRecipientListHandler>);
    ReplaceAjaxHandlerMaker("Contact", "queryAddressBook", makeContactHandler<QueryAddressBookHandler>);
}

}  // namespace contactweb
}  // namespace wan
