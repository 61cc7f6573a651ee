/*
 * Keeps one search engine per account name in a process-wide registry and runs mail searches
 * through it. `SearchItems` picks the route from the mode bits: straight to the server, or to the
 * local searcher, whose answer then starts the server part. Each server search goes from the
 * request through a database write to the caller's function, and its callbacks hold copies of what
 * they need instead of the engine. The registry and the bound searcher have separate mutexes, and
 * no caller's function runs under either.
 */
#include "src/mail/module/mail_search_engine.h"

#include <chrono>
#include <mutex>
#include <utility>

#include "driver/platform/platform_imp_holder.h"
#include "driver/queue/cancel_items.h"
#include "driver/rpc/rpc_client_factory.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail_common/requests/api_search_request.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

struct Engines {
    std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<MailSearchEngine>> byName;
};

// Allocated once and never deleted, so the registry is still usable by code that runs during
// static destruction at exit.
Engines& engines() {
    static auto* instance = new Engines();
    return *instance;
}

}  // namespace

// The steady clock keeps a change of the system time out of the result. The monitor is loaded once
// into a local, so the pointer tested is the pointer used; without a monitor nothing is reported.
void MailSearchEngine::ReportCost(const char* point, std::chrono::steady_clock::time_point start) {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (auto monitor = PlatformImpHolder::sharedInstance()->app_monitor.load()) {
        monitor->commitCost("APP", point, elapsed.count());
    }
}

std::shared_ptr<MailSearchEngine> MailSearchEngine::GetInstance(const std::string& name,
                                                                const std::shared_ptr<gem::Context>& context) {
    auto& all = engines();
    std::lock_guard<std::mutex> lock(all.mutex);
    // For a new name `operator[]` adds an empty pointer, which the test below then fills. A null
    // `context` accepts whatever engine is there. Replacing an engine drops just the registry's
    // reference: callers holding the former one go on using it with its own database.
    auto& engine = all.byName[name];
    // Another database of the address is a later login's: its results are
    // stored there, never in the first login's database.
    if (!engine || (context && engine->context_ != context)) engine.reset(new MailSearchEngine(name, context));
    return engine;
}

void MailSearchEngine::Remove(const std::string& name) {
    // Declared before the lock guard because locals are destroyed in reverse order: the mutex is
    // released first, then this reference.
    std::shared_ptr<MailSearchEngine> released;  // destroyed outside the lock
    auto& all = engines();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto it = all.byName.find(name);
    if (it == all.byName.end()) return;
    released = std::move(it->second);
    all.byName.erase(it);
}

void MailSearchEngine::Reset() {
    auto& all = engines();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.byName.clear();
}

void MailSearchEngine::SetLocalSearcher(LocalSearcher searcher) {
    // Pairs with the copy taken in `searchLocalThenServer`: a new searcher serves later searches,
    // while one already started keeps its copy. The searcher belongs to this engine object, so an
    // engine made again by `GetInstance` starts without one.
    std::lock_guard<std::mutex> lock(searcherMutex_);
    localSearcher_ = std::move(searcher);
}

std::shared_ptr<zorvel_gen::ICancel> MailSearchEngine::SearchItems(const std::shared_ptr<SearchParam>& param,
                                                                   const std::shared_ptr<ISerializable>& extend,
                                                                   ItemsResult result, ErrorResult error,
                                                                   Compare compare) {
    if (!param) return nullptr;
    // Bit 0 is tested first: modes 1 and 3 take the local route, which looks at bit 1 itself once
    // the local answer is in. Mode 2 falls through to the server alone, and mode 4 has neither bit
    // and returns null.
    if (param->mode & 1) return searchLocalThenServer(param, extend, std::move(result), std::move(error), std::move(compare));
    if (!(param->mode & 2)) return nullptr;
    const auto start = std::chrono::steady_clock::now();
    return SearchItemsFromServer(
        *param, extend,
        [start, result = std::move(result), error = std::move(error)](const Mails& mails, const std::string& keyword,
                                                                       int32_t code, const std::string& message,
                                                                       int32_t) {
            // The time covers the request, the database write and the hop to "main", and is
            // reported for successful searches only.
            if (code == 0 && result) {
                ReportCost("SearchRemoteMail", start);
                result(mails, keyword);
            }
            if (error) error(keyword, code, message);
        });
}

std::shared_ptr<zorvel_gen::ICancel> MailSearchEngine::searchLocalThenServer(
    const std::shared_ptr<SearchParam>& param, const std::shared_ptr<ISerializable>& extend, ItemsResult result,
    ErrorResult error, Compare compare) {
    LocalSearcher searcher;
    {
        // The searcher is copied so that it runs without the lock; it may then call
        // `SetLocalSearcher` without a deadlock.
        std::lock_guard<std::mutex> lock(searcherMutex_);
        searcher = localSearcher_;
    }
    if (!searcher) return nullptr;
    auto list = std::make_shared<CancelItems>();
    // The list holds its parts weakly; this flag lives as long as the list's
    // callers hold the list, so a cancel is seen even after a part is gone.
    auto stopped = std::make_shared<Cancelable>();
    list->Add(stopped);
    // Both pointers are weak because the searcher may keep `local` for long: a stored callback
    // must keep neither the engine nor the caller's handle alive.
    std::weak_ptr<CancelItems> weakList = list;
    std::weak_ptr<MailSearchEngine> weakSelf = weak_from_this();
    const auto start = std::chrono::steady_clock::now();
    auto local = [=](const Mails& found, const std::string& keyword) {
        if (stopped->isCancel()) {
            if (error) error(keyword, 0, std::string());
            return;
        }
        if (result) {
            ReportCost("SearchLocalMail", start);
            result(found, keyword);
        }
        auto self = weakSelf.lock();
        // Mode 1 ends here with the local answer. So does mode 3 when the engine was released
        // while the local search ran; code 0 then tells the caller that the search is over.
        if (!(param->mode & 2) || !self) {
            if (error) error(keyword, 0, std::string());
            return;
        }
        // The server's answer is the merged list: local and server mails,
        // each once.
        auto handle = self->SearchItemsFromServer(
            *param, extend,
            [found, result, error, compare, stopped](const Mails& server, const std::string& keyword, int32_t code,
                                                      const std::string& message, int32_t) {
                // If the server part fails, the local answer already given stands and the error
                // function gets the code. After a cancel the merged list is withheld, but the
                // error function is still called.
                if (code == 0 && result && !stopped->isCancel()) result(MergeResults(found, server, compare), keyword);
                if (error) error(keyword, code, message);
            });
        // The server request exists only from this point, so its handle joins the list late; a
        // cancel through the list can then reach it. If the caller has dropped the list, there is
        // nothing to add it to.
        if (auto alive = weakList.lock(); alive && handle) alive->Add(handle);
    };
    // The searcher may answer before it returns. The list and the flag are therefore set up first,
    // and the server's handle can enter the list ahead of the local one.
    if (auto handle = searcher(param, context_, local)) list->Add(handle);
    return list;
}

MailSearchEngine::Mails MailSearchEngine::MergeResults(const Mails& local, const Mails& server,
                                                       const Compare& compare) {
    // With local {A, B} and server {B, C, D} the result starts as A, B and gains C and D. With
    // local {A, B} and server {B} it starts as B and gains A, so the order depends on which list
    // is shorter.
    const bool localShorter = local.size() <= server.size();
    Mails merged = localShorter ? local : server;
    for (const auto& mail : localShorter ? server : local) {
        bool known = false;
        // The scan covers mails appended in earlier rounds too, so repeats within the longer list
        // collapse, while repeats within the shorter one stay. The work grows with the product of
        // both sizes.
        for (const auto& had : merged) {
            // Without `compare` the pointers are compared: two objects for one mail then count as
            // different.
            if (compare ? compare(had, mail) == 0 : had == mail) {
                known = true;
                break;
            }
        }
        if (!known) merged.push_back(mail);
    }
    return merged;
}

std::shared_ptr<zorvel_gen::ICancel> MailSearchEngine::SearchItemsFromServer(
    const SearchParam& param, const std::shared_ptr<ISerializable>& extend, Result result) {
    const std::string keyword = param.keyword;
    // Every outcome of the request goes through this function, which moves it to "main". Failures
    // leave out `total`, which is then 0.
    auto answer = [result](Mails mails, std::string keyword, int32_t code, std::string message, int32_t total = 0) {
        if (!result) return;
        postToMain([result, mails = std::move(mails), keyword = std::move(keyword), code, message = std::move(message),
                    total] { result(mails, keyword, code, message, total); });
    };
    const int32_t kind = MailSyncEntity().SearchKind();
    auto request = std::make_shared<ApiSearchRequest>(keyword, kind, param.offset, param.length, extend);
    // The callbacks capture this copy and not the engine, so a request under way can still store
    // its mails after `Remove`.
    auto context = context_;
    request->onSuccess = [context, keyword, answer](const std::shared_ptr<ApiBaseResponse>& response) {
        auto search = std::dynamic_pointer_cast<ApiSearchResponse>(response);
        if (!context) return answer({}, keyword, 300, "no database for the account");
        // The results of this request, parked until its write has committed.
        auto stored = std::make_shared<Mails>();
        const json11::Json list = search ? search->data[MailSyncEntity().ListKey()] : json11::Json();
        const int32_t total = search ? search->total : 0;
        context->executeWrite(
            [context, list, stored](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                    gem::TransactionCompletion&) {
                // A "mailList" that is not an array stores nothing and
                // answers an empty page.
                if (!list.is_array()) return;
                // Each item gets a fresh codec, so no field of one mail can carry over into the
                // next.
                for (const auto& item : list.array_items()) {
                    auto codec = std::make_shared<MailSyncEntity>();
                    codec->Unserialize(item);
                    codec->CreateFromSearch(c, context);
                    // One failed write gives up the whole page: if the third of 20 mails fails,
                    // the loop stops and asks for a rollback. The two already in `stored` are not
                    // answered unless the transaction commits.
                    if (codec->writeFailed()) {
                        rollback = true;
                        return;
                    }
                    // An item that yields no mail, or one with `rid` 0, is left out of the answer.
                    // `total` remains the service's count and can exceed the list's size.
                    if (auto mail = codec->Item(); mail && mail->rid() != 0) stored->push_back(mail);
                }
            },
            [keyword, stored, answer, total](const gem::TransactionResult& outcome) {
                if (!outcome.committed()) return answer({}, keyword, 300, outcome.message);
                answer(*stored, keyword, 0, std::string(), total);
            });
    };
    request->onFailure = [keyword, answer](const std::shared_ptr<ApiBaseResponse>& response) {
        // Whatever the code's sign, a failed request is an error to the
        // caller: a transport failure (negative) must not pass for success.
        int32_t code = response ? response->resultCode : -1;
        // Callers take 0 for success, so a failure carrying 0 or 200 becomes -1, as does a missing
        // response. Other codes pass unchanged, such as 403.
        if (code == 0 || code == 200) code = -1;
        answer({}, keyword, code, response ? response->resultMsg : std::string());
    };
    auto client = RPCClientFactory::sharedInstance()->get_client(name_);
    if (!client) {
        // The caller still gets a handle here, and the error arrives through `answer` like any
        // other failure.
        answer({}, keyword, -999, "no rpc client found");
        return request;
    }
    // Sent last, since an answer may come at once and both callbacks must be in place by then.
    client->send(request, nullptr);
    return request;
}

}  // namespace wan
