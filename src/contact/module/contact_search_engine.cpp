/*
 * Runs contact searches for one account and hands out the same live engine for an address as long
 * as its database stays the same. With a local query, that list is reported first, then the
 * service is asked and the two lists are reported merged; without one the service is asked at
 * once. The service's hits become contacts in a write-queue job of the database and are handed
 * over on the main thread. One handle collects the steps of a search as they start. The table of
 * engines is shared between threads and has its own lock.
 */
#include "src/contact/module/contact_search_engine.h"

#include <chrono>
#include <mutex>
#include <utility>

#include "driver/platform/platform_imp_holder.h"
#include "driver/queue/cancel_items.h"
#include "driver/rpc/rpc_client_factory.h"
#include "gem/context.h"
#include "src/contact/search/search_contact_item_task.h"
#include "src/contact/sync/contact_sync_entity.h"
#include "src/mail_common/requests/api_search_request.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

// The steady clock keeps the figure right when the wall clock is changed. It is in seconds with a
// fraction: 1500 ms is reported as 1.5.
void ContactSearchEngine::ReportCost(const char* point, std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    // The monitor is loaded once, so the test and the call see the same one; with none set the
    // figure is dropped.
    if (auto monitor = PlatformImpHolder::sharedInstance()->app_monitor.load()) {
        monitor->commitCost("APP", point, elapsed.count());
    }
}

namespace {

// Held weakly: an engine holds its account's database, and a process-wide
// strong hold would keep a signed-out account's database (its file, its
// connections and their threads) open until the process ends. A search in
// flight keeps its engine alive.
struct ContactEngines {
    std::mutex lock;
    std::unordered_map<std::string, std::weak_ptr<ContactSearchEngine>> byAccount;
};

// Made on the first call and never destroyed, so a search still running while the process shuts
// down finds a live table and lock.
ContactEngines& contactEngines() {
    static auto* engines = new ContactEngines();
    return *engines;
}

}  // namespace

std::shared_ptr<ContactSearchEngine> ContactSearchEngine::ForAccount(const std::string& email,
                                                                     const std::shared_ptr<gem::Context>& database) {
    auto& engines = contactEngines();
    // The lock covers lookup and replacement together: two first calls for one address get the
    // same engine rather than one each.
    std::lock_guard<std::mutex> lock(engines.lock);
    auto& slot = engines.byAccount[email];
    // Null for a new address and for one whose engine has since been released.
    auto engine = slot.lock();
    // A database opened again (the account signed in anew) gets a new engine.
    if (!engine || engine->database_ != database) {
        engine = std::make_shared<ContactSearchEngine>(email, database);
        // Only the table moves on to the new engine; a caller still holding the earlier one goes
        // on with the earlier database.
        slot = engine;
    }
    return engine;
}

// With local [a, b] and server [b, c, d] the local list leads (2 <= 3) and the answer is a, b, c,
// d. With local [a, b, c] and server [c, d] the answer is c, d, a, b. For a shared address the
// contact of the shorter list is the one kept.
ContactSearchEngine::Contacts ContactSearchEngine::MergeByAddress(const Contacts& local, const Contacts& server) {
    const bool localFirst = local.size() <= server.size();
    Contacts merged = localFirst ? local : server;
    const Contacts& longer = localFirst ? server : local;
    // The check runs over the growing result, so an address repeated within the longer list is
    // taken once, while repeats within the shorter list stay.
    for (const auto& contact : longer) {
        bool seen = false;
        for (const auto& kept : merged) {
            if (kept->email() == contact->email()) {
                seen = true;
                break;
            }
        }
        if (!seen) merged.push_back(contact);
    }
    return merged;
}

ContactSearchEngine::CancelPtr ContactSearchEngine::Search(const std::string& keyword, int32_t offset,
                                                           int32_t length,
                                                           std::unordered_map<std::string, std::string> extend,
                                                           LocalQuery local, Results results, Completion completion) {
    const auto start = std::chrono::steady_clock::now();
    auto handle = std::make_shared<CancelItems>();
    if (!local) {
        // Without a request client the completion runs inside this call, before the handle is
        // returned.
        handle->Add(searchServer(keyword, offset, length, extend,
                                 [start, results, completion](const Contacts& hits, int32_t code,
                                                              const std::string& message) {
                                     if (code == 0) {
                                         ReportCost("SearchRemoteMail", start);
                                         if (results) results(hits);
                                     }
                                     if (completion) completion(code, message);
                                 }));
        return handle;
    }
    // The local answer holds the engine: the service's half runs with it
    // even when no one else holds the engine any more.
    handle->Add(local([self = shared_from_this(), handle, start, keyword, offset, length,
                       extend = std::move(extend), results, completion](const Contacts& found) {
        // No list and no request follow a cancel, but the completion still runs, with code 0, so a
        // caller waiting for the end hears of it.
        if (handle->isCancel()) {
            if (completion) completion(0, "");
            return;
        }
        ReportCost("SearchLocalMail", start);
        if (results) results(found);
        // The request joins the handle the caller already holds, since it did not exist when that
        // handle was returned.
        handle->Add(self->searchServer(keyword, offset, length, extend,
                                       [found, results, completion](const Contacts& hits, int32_t code,
                                                                    const std::string& message) {
                                           // This second list contains the local hits again, so it
                                           // replaces the first one rather than adding to it. On a
                                           // failure the local list stands and only the code and
                                           // message are passed on.
                                           if (code == 0 && results) results(MergeByAddress(found, hits));
                                           if (completion) completion(code, message);
                                       }));
    }));
    return handle;
}

ContactSearchEngine::CancelPtr ContactSearchEngine::searchServer(
    const std::string& keyword, int32_t offset, int32_t length,
    const std::unordered_map<std::string, std::string>& extend,
    std::function<void(const Contacts&, int32_t code, const std::string& message)> done) {
    auto request = std::make_shared<ApiSearchRequest>(keyword, ContactSyncEntity::kSearchKind, offset, length,
                                                      std::make_shared<SearchContactExtendSerializer>(extend));
    auto database = database_;
    request->onSuccess = [database, done](const std::shared_ptr<ApiBaseResponse>& response) {
        auto answer = std::dynamic_pointer_cast<ApiSearchResponse>(response);
        // An answer of another type reads as null JSON, which has no array items, so the search
        // ends normally with no hits.
        const json11::Json list = answer ? answer->data[ContactSyncEntity::kListKey] : json11::Json();
        if (!database) {
            postToMain([done] { done({}, 0, ""); });
            return;
        }
        // The hits take row ids of the account's database (never stored),
        // read in a job of its write queue like every other contact item.
        database->executeReadWrite2([database, list, done](const std::shared_ptr<gem::ReadWriteConnection>&,
                                                           gem::TransactionCompletion& completion) {
            // Shared, because the job fills the list and the completion reads it after the job's
            // function has returned.
            auto hits = std::make_shared<Contacts>();
            for (const auto& item : list.array_items()) {
                auto entity = std::make_shared<ContactSyncEntity>();
                entity->ParseItem(item);
                entity->ParseSearchResult(database);
                // An item that yields no contact is left out: MergeByAddress reads the address of
                // its entries without a null test.
                if (entity->searchResult()) hits->push_back(entity->searchResult());
            }
            completion = [hits, done](const gem::TransactionResult&) {
                postToMain([hits, done] { done(*hits, 0, ""); });
            };
        });
    };
    request->onFailure = [done](const std::shared_ptr<ApiBaseResponse>& response) {
        // A failure never reads as the success code.
        const int32_t code = response && response->resultCode != 0 ? response->resultCode : -1;
        // No response, or one with code 0, is reported as -1; a code such as 404 is passed on as
        // it is.
        done({}, code, response ? response->resultMsg : std::string());
    };
    auto client = RPCClientFactory::sharedInstance()->get_client(email_);
    if (!client) {
        done({}, 1, "no request client");
        return request;
    }
    // Sent last, once both handlers are set, so that an early answer finds them in place.
    client->send(request, nullptr);
    return request;
}

}  // namespace wan
