/*
 * Keeps one contact module per SDK root and connects the rest of the SDK to it. `Load` builds the
 * module, registers it for automatic sync and installs the seams, callbacks through which other
 * code reaches it by weak pointer. A contact refresh turns folders into sync parents, hands them
 * to the account's sync service and folds the reports into one answer; a push is turned into the
 * same kind of parents. Company cards, organization pages and mailing lists are fetched by tasks
 * or requests instead. These paths find the account's database or RPC client by its email, and
 * give up early when there is none.
 */
#include "src/contact/module/contact_module.h"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "company_contact.h"
#include "driver/event/notification_center.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "member.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "organization.h"
#include "driver/task/am_task_center.h"
#include "src/contact/directory/contact_department.h"
#include "src/contact/directory/directory_requests.h"
#include "src/contact/directory/enterprise_contact_item.h"
#include "src/contact/directory/get_company_info_task.h"
#include "src/contact/directory/mailing_list.h"
#include "src/skeleton/user/user.h"
#include "src/contact/service/directory_seam.h"
#include "src/contact/service/contact_module_seam.h"
#include "src/contact/sync/contact_sync_entity.h"
#include "src/contact/web/contact_web_handlers.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/mail_common/push/subscribe_folder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "account.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kContactSearchThread = "contact_search_thread";
// Company card tasks and mailing list tasks both go to this one queue of the task centre.
constexpr const char* kCompanyInfoQueue = "normal_queue_id";

// A null response still yields an error object, with code -1 and an empty message, so a failure
// callback can read the error without testing it first.
ErrorPtr moduleErrorOf(const std::shared_ptr<ApiBaseResponse>& response) {
    return std::make_shared<Error>(response ? response->resultCode : -1, response ? response->resultMsg : "", true);
}

// An id of "123" posts 123. `strtoll` gives 0 for an id that does not begin with a number, so the
// notice then carries 0.
void postFolderNotice(const std::shared_ptr<Folder>& folder) {
    // The folder's change notice carries its service id as a number.
    PostNotification(std::strtoll(folder->folderID().c_str(), nullptr, 10));
}

}  // namespace

// The search thread is serial, so work put on it runs one piece at a time and in order. Without a
// holder or a factory `searchThread_` is left as it was default-made, and the module is still
// built.
ContactModule::ContactModule(std::shared_ptr<SDKContext> context) : context_(std::move(context)) {
    auto holder = zorvel::GlobalNativeImpHolder::sharedInstance();
    auto factory = holder ? holder->thread_factory.load() : nullptr;
    if (factory) searchThread_ = factory->CreateThread(kContactSearchThread, zorvel_gen::ThreadType::SERIAL);
}

ContactModule::~ContactModule() = default;

// A second call for the same root returns at once, so the sync container and the seams do not get
// a second module. The seams are installed here and not in the constructor because
// `weak_from_this` gives an empty pointer until a `shared_ptr` owns the object.
void ContactModule::Load(SDKRoot* root) {
    if (!root || std::dynamic_pointer_cast<ContactModule>(root->Get(kRootSlotContactModule))) return;
    auto module = std::make_shared<ContactModule>(SDKContext::sharedInstance());
    root->Set(module);
    if (auto container = AutoSyncBizContainer::GetInstance(root)) container->AddAutoSyncBiz(module);
    module->installSeams();
    contactweb::InstallContactWebHandlers();
}

// Null when the process has no root or its slot holds no contact module, so callers have to test
// the result.
std::shared_ptr<ContactModule> ContactModule::GetInstance() {
    auto root = SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<ContactModule>(root->Get(kRootSlotContactModule)) : nullptr;
}

// Databases are kept by account email. A null account or a module without a context gives null,
// which the methods below turn into their own "no database" answer: a failure, false or an empty
// result.
std::shared_ptr<gem::Context> ContactModule::databaseOf(const std::shared_ptr<Account>& account) const {
    return account && context_ ? context_->GetContext(account->email()) : nullptr;
}

// ---- live lists and refresh

std::shared_ptr<ContactModule::ContactModel> ContactModule::contactModel(
    const std::string& condition, const std::string& sort, const std::string& groupBy,
    const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::PlatformThread>& thread) {
    // The model works on the caller's thread. `databaseOf` may give null here, and that null is
    // passed on to `setup` as it is.
    auto model = std::make_shared<ContactModel>(thread);
    model->setup(databaseOf(account), condition, sort, groupBy, -1, nullptr, nullptr, false, nullptr,
                 acd::ACDVariant(), true);
    return model;
}

// The one-folder form of `refreshContactInFolders`, which adds the folder's change notice on
// success. Failures go to the caller unchanged and post no notice.
ContactModule::CancelPtr ContactModule::refreshContactInFolder(const std::shared_ptr<Folder>& folder,
                                                              const std::shared_ptr<Account>& account,
                                                              Success success, Failure failure) {
    // No folder means nothing to refresh: success runs before the method returns, no notice is
    // posted and there is no handle to cancel.
    if (!folder) {
        if (success) success();
        return nullptr;
    }
    return refreshContactInFolders(
        {folder}, account,
        [folder, success = std::move(success)] {
            // The notice goes out before the caller's own callback. It is also posted when the
            // folder's type was left out of the sync, as with 105, because a refresh with no
            // parents left ends as a success.
            postFolderNotice(folder);
            if (success) success();
        },
        std::move(failure));
}

// Builds one sync parent per folder that can be synced, empties never-synced blocked lists, then
// starts the sync. Null folders are skipped. The returned handle is null when there is no database
// or nothing to sync, and in both cases the outcome has been reported before the return.
ContactModule::CancelPtr ContactModule::refreshContactInFolders(const Folders& folders,
                                                               const std::shared_ptr<Account>& account,
                                                               Success success, Failure failure) {
    auto database = databaseOf(account);
    if (!database) {
        if (failure) failure(std::make_shared<Error>(1, "", false));
        return nullptr;
    }
    SyncServiceV1::ParentList parents;
    // Row ids of the type 102 folders still at the initial sync key. One that has synced before
    // has another key and keeps its rows, since its next sync only continues from that key.
    std::vector<uint64_t> reset;
    bool hasProfileFolder = false;
    for (const auto& folder : folders) {
        if (!folder) continue;
        // A folder the service has no folder type for (followed contacts,
        // 105, and 106) cannot be named in the item sync: the answer would
        // be matched to no folder here and dropped whole, the other folders'
        // items with it. Such a folder keeps what it holds.
        if (ServerFolderTypeFromLocalType(folder->type()) < 0) continue;
        auto parent = std::make_shared<FolderSyncEntity>();
        parent->InitWithFolder(folder);
        parents.push_back(parent);
        if (folder->type() == 102 && folder->syncKey() == kInitialSyncKey) reset.push_back(folder->rid());
        // Set only for folders that passed the type check above, so the profile notice is not
        // posted for a folder that was never sent to the sync.
        hasProfileFolder = hasProfileFolder || folder->type() == 103;
    }
    if (!reset.empty()) {
        // Queued before the sync, whose items go through the same write
        // queue: a never-synced blocked list starts from the service's.
        database->executeReadWrite2([reset](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                            gem::TransactionCompletion&) {
            std::string sql = "DELETE FROM " + Contact::tableName() + " WHERE folderRID = ?";
            // One placeholder is written per row id, so the binds below match them in number. Two
            // folders give "folderRID = ? OR folderRID = ?". The list is not empty here, which the
            // first, fixed placeholder relies on.
            for (size_t i = 1; i < reset.size(); ++i) sql += " OR folderRID = ?";
            auto statement = gem::SQLQuery::prepare(c, sql, false);
            if (!statement) return;
            for (uint64_t rid : reset) statement->bind(rid);
            statement->execute();
        });
    }
    // The sync reports each folder's passes; the refresh is answered once,
    // after every folder's last report (`WholeRefreshTally`). A refresh that
    // went through is a moment the service may take again what it refused
    // before. Reports come on "main".
    auto tally = std::make_shared<WholeRefreshTally>(parents.size());
    // Held weakly so that a running sync does not keep the module alive. If the module goes away
    // first, the caller still gets its answer and only the resending is left out.
    std::weak_ptr<ContactModule> weak = weak_from_this();
    // The callbacks are moved in here, so from this point on `success` and `failure` of the method
    // itself are spent and every outcome has to go through `completion`. The tally is shared, so
    // copies of the completion count into the same one.
    auto completion = [tally, hasProfileFolder, weak, folders, account, success = std::move(success),
                       failure = std::move(failure)](bool reportOk, int32_t reportCode, const std::string& reportText,
                                                     const SyncEntityList&, bool willContinue) {
        // Reports that do not end the refresh stop here; the outcome is then read from the tally
        // and not from the last report, so an earlier folder's failure is not hidden by a later
        // success.
        if (!tally->Take(reportOk, reportCode, reportText, willContinue)) return;
        const bool ok = !tally->failed();
        const int32_t code = tally->code();
        const std::string message = tally->message();
        if (ok) {
            if (hasProfileFolder) {
                if (auto center = NotificationCenter::defaultCenter()) center->postNotification(kSelfFolderRefreshed, {});
            }
            if (success) success();
            // Runs after the caller's success callback, and only when the whole refresh went
            // through. It gets the folders as the caller passed them, including those left out of
            // the sync.
            if (auto self = weak.lock()) self->resendUnsentChanges(folders, account);
        } else if (failure) {
            // A folder the service refused in its answer fails with code 0:
            // a failure must never read as success.
            failure(code == 0 ? std::make_shared<Error>(SyncServiceV1::kMalformedAnswerCode, message, false)
                              : std::make_shared<Error>(code, message, true));
        }
    };
    if (parents.empty()) {
        // With nothing to sync, a made-up final report marked ok takes the same way out as a real
        // one, so success and the resending are handled in one place. `hasProfileFolder` is false
        // here, as it is set only together with a parent.
        completion(true, 0, "", {}, false);
        return nullptr;
    }
    return GetSyncService<SyncServiceV1>(account->email(), database)
        ->SyncItemsInParents(parents, 0, ContactSyncEntity::kItemType, completion, 20, 0);
}

// Tells whether the contact is already in a personal folder (type 100). It tries the cheapest
// proof first: an add still held for the address, then the stored row, then the item id in its
// folder, and last the address in all personal folders.
bool ContactModule::isContactExistedInDefaultFolder(const std::shared_ptr<Contact>& contact,
                                                    const std::shared_ptr<Account>& account) {
    auto database = databaseOf(account);
    if (!contact || !database) return false;
    // A contact with no row id, item id or address has nothing to be looked up by, so it counts as
    // not there.
    if (contact->rid() == 0 && contact->itemID().empty() && contact->email().empty()) return false;
    // A held add counts as present before the tables are read, so a contact whose add is still
    // held is not reported as absent.
    if (account && !contact->email().empty() && isDefaultFolderAddHeld(account->email(), contact->email())) {
        return true;
    }
    // The stored row is fetched for its folder, which may differ from the folder the passed object
    // names.
    auto stored = contact->rid() != 0 ? findContactWithRid(static_cast<int64_t>(contact->rid()), account) : nullptr;
    Folders personal;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        personal = GetFoldersWithType(c, 100);
    });
    // Maps a folder's row id to one of the personal folders just read, or null when the id belongs
    // to another kind of folder.
    auto folderOf = [&](uint64_t rid) -> std::shared_ptr<Folder> {
        for (const auto& folder : personal) {
            if (folder->rid() == rid) return folder;
        }
        return nullptr;
    };
    // The nested look-ups wait for read connections of their own: they run
    // after the folder read, not inside it.
    if (stored && folderOf(stored->folderRID())) return true;
    // The item id is looked up only in the folder the passed contact names, and only if that
    // folder is personal. A miss is not final: the address is tried next.
    if (!contact->itemID().empty() && contact->folderRID() != 0) {
        if (auto folder = folderOf(contact->folderRID())) {
            if (findContactWithItemIDInFolder(contact->itemID(), folder, account)) return true;
        }
    }
    if (!contact->email().empty() && !personal.empty()) {
        return findContactWithEmailInFolders(contact->email(), personal, true, account) != nullptr;
    }
    return false;
}

// ---- company directory

std::shared_ptr<CompanyContact> ContactModule::getLocalCompanyContactInfo(const std::string& email,
                                                                          const std::shared_ptr<Account>& account) {
    // Reads the stored card without asking the service. The result is null both when there is no
    // database and when no row has the address, so the caller cannot tell the two apart.
    auto database = databaseOf(account);
    std::shared_ptr<CompanyContact> found;
    if (!database) return found;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = CompanyContact::queryWithCondition("email = ?", c);
        if (!query) return;
        query->bind(email);
        if (query->next()) found = CompanyContact::objectFromQuery(query, 0, true);
    });
    return found;
}

// Asks for the card through a task and returns that task as the cancel handle. Both callbacks get
// the address back, so one pair of callbacks can serve several requests.
ContactModule::CancelPtr ContactModule::getCompanyContactInfo(
    const std::string& email, const std::shared_ptr<Account>& account,
    std::function<void(const std::string&, const std::shared_ptr<CompanyContact>&)> success,
    std::function<void(const std::string&, const ErrorPtr&)> failure) {
    auto task = std::make_shared<GetCompanyInfoTask>(context_, account ? account->email() : std::string(), email);
    // The callback is stored in the task itself, so a strong pointer in it would make the task own
    // itself and never be freed.
    std::weak_ptr<GetCompanyInfoTask> weak = task;
    task->successCallback = [weak, email, success, failure] {
        auto self = weak.lock();
        if (self && self->record()) {
            if (success) success(email, self->record());
        } else if (failure) {
            // No card, or a task gone before its answer was read: never a
            // success without a record.
            failure(email, std::make_shared<Error>(0, "", false));
        }
    };
    task->failureCallback = [email, failure](const ErrorPtr& error) {
        // A task that fails without an error object is reported with code -1, so the caller's
        // failure callback does not receive null.
        if (failure) failure(email, error ? error : std::make_shared<Error>(-1, "", false));
    };
    auto center = SDKRoot::GetTaskCenter();
    if (!center) {
        // Without a task centre the task is never queued, so its failure callback is called
        // directly; it has run by the time the caller gets the handle.
        task->failureCallback(std::make_shared<Error>(1, "no task centre", false));
        return task;
    }
    center->addTask(task, kCompanyInfoQueue);
    return task;
}

// Fetches one page of a department, `length` entries from `offset`. The request object doubles as
// the cancel handle, and it is returned even when it could not be sent.
ContactModule::CancelPtr ContactModule::getOrganization(
    const std::string& email, const std::string& departmentId, int32_t offset, int32_t length,
    const std::shared_ptr<Account>& account, std::function<void(const std::shared_ptr<Organization>&)> success,
    Failure failure) {
    auto request = std::make_shared<ApiOrganizationRequest>(email, departmentId, offset, length);
    request->onSuccess = [success](const std::shared_ptr<ApiBaseResponse>& response) {
        auto answer = std::dynamic_pointer_cast<ApiOrganizationResponse>(response);
        auto page = std::make_shared<MutableOrganization>();
        // An answer of another type is read as JSON null, so success still receives a page object
        // and not a null pointer.
        OrganizationFromJson(answer ? answer->data : json11::Json(), page);
        if (success) success(page);
    };
    request->onFailure = [failure](const std::shared_ptr<ApiBaseResponse>& response) {
        if (failure) failure(moduleErrorOf(response));
    };
    // The client is chosen by the account's email, while `email` is only part of the request. No
    // account or no client fails with code 1 before the return.
    auto client = account ? RPCClientFactory::sharedInstance()->get_client(account->email()) : nullptr;
    if (!client) {
        if (failure) failure(std::make_shared<Error>(1, "", false));
        return request;
    }
    client->send(request, nullptr);
    return request;
}

// ---- push entries

const std::string& ContactModule::BizName() {
    // Made once and never freed, so the returned reference stays good even while static objects
    // are being destroyed at exit.
    static const std::string* const name = new std::string(ContactSyncEntity::kItemType);
    return *name;
}

std::vector<std::shared_ptr<ISerializable>> ContactModule::GetShouldPushFolders(const std::string&) {
    // The same single entry is given for any account. Its id "0" and type 9 match what
    // `GetSyncParentsOnReceivedChanges` accepts, where "0" means the folder is found by its type.
    return {std::make_shared<SubscribeFolder>("0", 9)};
}

// Turns pushed folder changes into sync parents. For example, folderId "0", folderType "9" and
// dataType "2" give the local folder for service type 9, with modification status 2. Entries of
// other types, or with no local folder, are skipped without affecting the rest.
SyncParentList ContactModule::GetSyncParentsOnReceivedChanges(const std::vector<json11::Json>& folders,
                                                              const std::string& email) {
    SyncParentList parents;
    auto database = context_ ? context_->GetContext(email) : nullptr;
    if (!database) return parents;
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (const auto& pushed : folders) {
            const std::string folderId = pushed["folderId"].string_value();
            // `string_value` gives an empty text for a JSON number, so a folderType sent as a
            // number is skipped below, as is "9a", where `strtol` stops at the "a".
            const std::string typeText = pushed["folderType"].string_value();
            char* end = nullptr;
            const long serverType = std::strtol(typeText.c_str(), &end, 10);
            // A folder type that is not a decimal text names no folder here.
            if (typeText.empty() || *end != '\0' || (serverType != 9 && serverType != 14)) continue;
            const auto& dataType = pushed["dataType"];
            // The status may come as a number or as text: 2 and "2" both give 2. An absent value,
            // another JSON type or text that is no number gives 0.
            const int32_t status = dataType.is_number()   ? dataType.int_value()
                                   : dataType.is_string() ? std::atoi(dataType.string_value().c_str())
                                                          : 0;
            const int32_t local = LocalFolderTypeFromServerType(static_cast<int32_t>(serverType));
            auto folder = folderId == "0" ? GetFolderWithType(c, local) : GetFolderWithFolderIdAndType(c, folderId, local);
            if (!folder) continue;
            // The status is set on a copy, so the folder object handed back by the look-up keeps
            // its own.
            auto copy = folder->mutableCopy();
            copy->setModificationStatus(status);
            auto parent = std::make_shared<FolderSyncEntity>();
            parent->InitWithFolder(copy);
            parents.push_back(parent);
        }
    });
    return parents;
}

// ---- seams

void ContactModule::installSeams() {
    // The callbacks outlive this call, so those that need the module hold it weakly and lock it
    // per call. When it is gone, those with a failure callback report a "no module" code, and
    // finders give null or an empty list.
    std::weak_ptr<ContactModule> weak = weak_from_this();
    ContactModuleSeams::SetRefreshContactInFolders(
        [weak](const Folders& folders, const std::shared_ptr<Account>& account, Success success, Failure failure) {
            if (auto self = weak.lock()) {
                self->refreshContactInFolders(folders, account, std::move(success), std::move(failure));
            } else if (failure) {
                failure(std::make_shared<Error>(ContactModuleSeams::kNoModuleCode, "", false));
            }
        });
    ContactModuleSeams::SetChangeContact([weak](int32_t action, const std::shared_ptr<MutableContact>& contact,
                                                const Fields& fields, const std::shared_ptr<Folder>& folder,
                                                const std::shared_ptr<Account>& account, Success success,
                                                Failure failure) {
        auto self = weak.lock();
        if (!self) {
            if (failure) failure(std::make_shared<Error>(ContactModuleSeams::kNoModuleCode, "", false));
            return;
        }
        // Action 1 adds, to the given folder or to the default one when there is none; 2 updates;
        // any other value deletes, so a new action needs its own branch before the last one.
        if (action == 1) {
            if (folder) {
                self->addContact(contact, fields, folder, account, std::move(success), std::move(failure));
            } else {
                self->addContact2DefaultFolder(contact, fields, account, std::move(success), std::move(failure));
            }
        } else if (action == 2) {
            self->updateContact(contact, fields, folder, account, std::move(success), std::move(failure));
        } else {
            self->deleteContactEx(contact, fields, folder, account, nullptr, std::move(success), std::move(failure));
        }
    });
    ContactModuleSeams::SetFindContactWithItemID([weak](const std::string& itemID,
                                                        const std::shared_ptr<Account>& account) {
        auto self = weak.lock();
        return self ? self->findContactWithItemID(itemID, account) : nullptr;
    });
    ContactModuleSeams::SetFinders(
        [weak](const std::string& itemID, const Folders& folders, const std::shared_ptr<Account>& account) {
            auto self = weak.lock();
            return self ? self->findContactWithItemIDInFolders(itemID, folders, account) : nullptr;
        },
        [weak](const std::string& email, const Folders& folders, bool withExtensions,
               const std::shared_ptr<Account>& account) {
            auto self = weak.lock();
            return self ? self->findContactWithEmailInFolders(email, folders, withExtensions, account) : nullptr;
        });
    ContactModuleSeams::SetFindContactsWithEmail([weak](const std::string& email, const Folders& folders,
                                                        bool withExtensions, int32_t limit,
                                                        const std::shared_ptr<Account>& account) {
        auto self = weak.lock();
        // The empty list stands for "module gone" as well as for "nothing found".
        return self ? self->findContactsWithEmailInFolders(email, folders, withExtensions, limit, account) : Contacts{};
    });
    ContactModuleSeams::SetSearchContacts([weak](const std::string& keyword, int32_t domains, int32_t limit,
                                                 bool merge, bool flat, const std::shared_ptr<Account>& account,
                                                 ContactModuleSeams::DomainResults perDomain,
                                                 ContactModuleSeams::FinalResults final) -> CancelPtr {
        auto self = weak.lock();
        // With the module gone neither result callback is called; the null handle is what tells
        // the caller that no search was started.
        if (!self) return nullptr;
        return self->searchContactsWithReq(keyword, domains, limit, merge, flat, account, std::move(perDomain),
                                           std::move(final));
    });
    ContactModuleSeams::SetKeywordSearch([weak](const std::string& keyword, int32_t scope,
                                                const std::vector<int32_t>& folderTypes, int32_t offset,
                                                int32_t length, bool flat, const std::shared_ptr<Account>& account,
                                                ContactModuleSeams::KeywordResults results, Success success,
                                                Failure failure) -> CancelPtr {
        auto self = weak.lock();
        if (!self) {
            if (failure) failure(std::make_shared<Error>(ContactModuleSeams::kNoModuleCode, "", false));
            return nullptr;
        }
        // The seam takes folder types only, so the argument after them is passed empty.
        return self->searchContacts(keyword, scope, folderTypes, {}, offset, length, flat, account,
                                    std::move(results), std::move(success), std::move(failure));
    });
    ContactModuleSeams::SetCompanyContactInfo([weak](const std::string& email,
                                                     const std::shared_ptr<Account>& account,
                                                     ContactModuleSeams::CompanyContactFound found,
                                                     Failure failure) -> CancelPtr {
        auto self = weak.lock();
        if (!self) {
            if (failure) failure(std::make_shared<Error>(ContactModuleSeams::kNoModuleCode, "", false));
            return nullptr;
        }
        // The module's failure callback also carries the address, which the seam's does not; the
        // small lambda drops it.
        return self->getCompanyContactInfo(
            email, account, std::move(found),
            [failure](const std::string&, const ErrorPtr& error) {
                if (failure) failure(error);
            });
    });
    // These two makers use nothing of the module, so they capture nothing and keep working after
    // it is gone.
    DirectorySeams::SetItemMakers(
        [](const std::shared_ptr<Account>& account, const std::shared_ptr<zorvel_gen::AddressBookEntry>& entry)
            -> std::shared_ptr<zorvel_gen::ContactItem> {
            return std::make_shared<EnterpriseContactItem>(account, entry);
        },
        [](const std::shared_ptr<Account>& account, const std::string& email,
           const std::string& name) -> std::shared_ptr<zorvel_gen::ContactItem> {
            // Builds the item from the given address and name alone, with no look-up in the
            // directory or the database.
            auto member = std::make_shared<MutableMember>();
            member->setEmail(email);
            member->setName(name);
            return std::make_shared<EnterpriseContactItem>(account, member);
        });
    DirectorySeams::SetQueryMailingLists(
        [](int32_t kind, int32_t offset, int32_t pageSize, const std::shared_ptr<User>& user,
           const std::shared_ptr<zorvel_gen::PlatformThread>& thread,
           std::function<void(const DirectorySeams::MailingLists&)> success, Failure failure) -> CancelPtr {
            // A null user gives an empty email, and only kind 1 sets the task's last flag; every
            // other kind is treated alike.
            auto task = std::make_shared<GetMailingListTask>(SDKContext::sharedInstance(), user ? user->email() : "",
                                                             thread, offset, pageSize, kind == 1);
            // Weak for the same reason as in `getCompanyContactInfo`: the task owns this callback.
            // Here, though, a task that is gone leads to success with an empty list and not to a
            // failure.
            std::weak_ptr<GetMailingListTask> weakTask = task;
            task->successCallback = [weakTask, user, thread, success] {
                DirectorySeams::MailingLists lists;
                if (auto done = weakTask.lock()) {
                    for (const auto& entity : done->lists) {
                        lists.push_back(std::make_shared<MailingList>(user, entity, thread));
                    }
                }
                if (success) success(lists);
            };
            task->failureCallback = std::move(failure);
            if (auto center = SDKRoot::GetTaskCenter()) {
                center->addTask(task, kCompanyInfoQueue);
            } else if (task->failureCallback) {
                // `failure` has been moved into the task, so it has to be tested and called there.
                task->failureCallback(std::make_shared<Error>(1, "no task centre", false));
            }
            return task;
        });
    DirectorySeams::SetLoadDepartment(
        [weak](const std::string& email, const std::string& departmentId, const std::string& departmentName,
               const std::shared_ptr<Account>& account,
               std::function<void(const std::shared_ptr<zorvel_gen::ContactDepartment>&)> success, Failure failure) {
            auto self = weak.lock();
            if (!self) {
                if (failure) failure(std::make_shared<Error>(DirectorySeams::kNoDirectoryCode, "", false));
                return;
            }
            // The node is made before the request, from the id and name the caller knows, and the
            // page is merged into it later. On failure it is dropped and the caller gets only the
            // error.
            auto node = std::make_shared<ContactDepartment>(account, departmentId, departmentName, email);
            // Loads the first page only, starting at offset 0. The request's cancel handle is not
            // passed on, so a caller of this seam cannot stop the load.
            self->getOrganization(
                email, departmentId, 0, ContactDepartment::kPageLength, account,
                [node, success](const std::shared_ptr<Organization>& page) {
                    // Merged on "main", where the node's lists live.
                    postToMain([node, page, success] {
                        // Merging and then calling success in one posted job means the caller sees
                        // the node with its page already in it.
                        node->MergeOrganization(page);
                        if (success) success(node);
                    });
                },
                std::move(failure));
        });
    ContactModuleSeams::SetFindContactsInFolder(
        [weak](const std::shared_ptr<Folder>& folder, bool flat, const std::shared_ptr<Account>& account) {
            auto self = weak.lock();
            return self ? self->findContactsWithFlatInFolder(folder, flat, account) : Contacts{};
        });
}

}  // namespace wan
