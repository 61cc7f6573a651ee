// The server search of mails ("v1/items/search"): one engine per account
// address, bound to that account's database, so that the mails one
// account's search finds are stored only in that account's database.
//
// A search sends the request, stores every mail of the answer's "mailList"
// through the mail codec in one write transaction, and after the commit
// calls its result function on "main" with the stored rows and code 0; a
// failed request calls it with no mails and the error's code. Each request
// keeps its own results, so two searches of one keyword (the empty keyword
// of every page load) both answer.
//
// `SearchItems` is the callers' entry: `mode` bit 0 asks the local searcher
// (when one is bound) and bit 1 the server; each part calls the result
// function at most once (with both, the server part answers the merged
// list), and the error function is always called last, with code 0 when
// the search ended normally. Both report their time to the
// platform's monitor ("SearchLocalMail", "SearchRemoteMail").
//
// Threads: `GetInstance`, `SearchItems` and `SearchItemsFromServer` may be
// called from any thread; the server part's functions run on "main", the
// local part's on the thread the local searcher answers on.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/serializer/i_serializer.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "gem/context.h"
#include "mail.h"

namespace wan {

class MailSyncEntity;

// The parameter record of an item search. `mode` is a bit set: 1 the local
// database, 2 the server. `length` 0 or less means no limit locally.
// One record serves the mail module's searches and the list searches, so
// their "search flags" keep the one name `mode` the module's search uses.
struct SearchParam {
    std::string keyword;
    int32_t mode = 2;
    int32_t offset = 0;
    int32_t length = 0;
    int32_t scope = 0;
    std::unordered_map<std::string, std::string> extras;
};

template <class Item, class Codec, int Kind>
class SearchEngineV1;

// No `ISearchEngine<Mail>` base: this engine is its only implementer, and
// every caller holds the engine itself.
template <>
class SearchEngineV1<Mail, MailSyncEntity, 0> final
    : public std::enable_shared_from_this<SearchEngineV1<Mail, MailSyncEntity, 0>> {
public:
    using Mails = std::vector<std::shared_ptr<Mail>>;
    // `total`: the number of matches the service reports (0 on failure), an
    // argument beyond the search's own: the conversation search pages up to
    // it, as the number of local mails says nothing of the server's matches.
    using Result = std::function<void(const Mails&, const std::string& keyword, int32_t code, const std::string&,
                                      int32_t total)>;
    using ItemsResult = std::function<void(const Mails&, const std::string& keyword)>;
    using ErrorResult = std::function<void(const std::string& keyword, int32_t code, const std::string& message)>;
    // 0 when both are the same mail.
    using Compare = std::function<int(const std::shared_ptr<Mail>&, const std::shared_ptr<Mail>&)>;
    // Answers the local part once through `done`; the handle stops it.
    using LocalSearcher = std::function<std::shared_ptr<zorvel_gen::ICancel>(
        const std::shared_ptr<SearchParam>&, const std::shared_ptr<gem::Context>&, ItemsResult done)>;

    // The engine of the account `name`; made on first use with `context`,
    // and made again when a call brings another database (a later login).
    static std::shared_ptr<SearchEngineV1> GetInstance(const std::string& name,
                                                       const std::shared_ptr<gem::Context>& context);
    // Forgets the engine of `name` (its user is released).
    static void Remove(const std::string& name);
    // Forgets every engine (tests, after their databases are gone).
    static void Reset();

    // Null handle (and no call at all) when `mode` selects nothing, or asks
    // for the local part while no local searcher is bound.
    std::shared_ptr<zorvel_gen::ICancel> SearchItems(const std::shared_ptr<SearchParam>& param,
                                                     const std::shared_ptr<ISerializable>& extend, ItemsResult result,
                                                     ErrorResult error, Compare compare);

    std::shared_ptr<zorvel_gen::ICancel> SearchItemsFromServer(const SearchParam& param,
                                                               const std::shared_ptr<ISerializable>& extend,
                                                               Result result);

    // The second answer of a search with both parts: the shorter list (the
    // local one when both are as long), then each mail of the other that
    // `compare` finds in none of those already taken, in its order.
    static Mails MergeResults(const Mails& local, const Mails& server, const Compare& compare);
    // Reports the seconds since `start` to the platform's monitor, as "APP"
    // and `point`.
    static void ReportCost(const char* point, std::chrono::steady_clock::time_point start);

    const std::string& name() const { return name_; }
    void SetLocalSearcher(LocalSearcher searcher);

private:
    SearchEngineV1(std::string name, std::shared_ptr<gem::Context> context)
        : name_(std::move(name)), context_(std::move(context)) {}

    std::shared_ptr<zorvel_gen::ICancel> searchLocalThenServer(const std::shared_ptr<SearchParam>& param,
                                                               const std::shared_ptr<ISerializable>& extend,
                                                               ItemsResult result, ErrorResult error, Compare compare);

    const std::string name_;
    const std::shared_ptr<gem::Context> context_;
    std::mutex searcherMutex_;
    LocalSearcher localSearcher_;
};

using MailSearchEngine = SearchEngineV1<Mail, MailSyncEntity, 0>;

}  // namespace wan
