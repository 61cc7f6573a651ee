// The contact searches that go to the service: the item search
// ("v1/items/search", kind 3) alone, or after the account's local query,
// whose list it then merges with the service's hits by address. One engine
// per account address, bound to that account's database and request
// client, so that one account's search never reads another's contacts or
// goes out with its token.
//
// Each search carries its own answer: two overlapping searches (with one
// keyword or not) each get their own hits and completion.
//
// Threads: `ForAccount` and `Search` may be called on any thread. Result
// lists and the completion of a successful search run on "main"; a failed
// request's completion runs where the request layer reports it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "contact.h"
#include "driver/serializer/i_serializer.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace gem {
class Context;
}  // namespace gem

namespace wan {

// A class of the contacts' own rather than a kind of the mail search
// engine: it merges a local list with the service's hits by address, and
// each search gets its own answer instead of one parked by keyword, so that
// two searches of one keyword never take each other's hits.
class ContactSearchEngine final : public std::enable_shared_from_this<ContactSearchEngine> {
public:
    using Contacts = std::vector<std::shared_ptr<Contact>>;
    using CancelPtr = std::shared_ptr<zorvel_gen::ICancel>;
    // The local half: answers once, on "main", unless its handle is cancelled.
    using LocalQuery = std::function<CancelPtr(std::function<void(const Contacts&)> answer)>;
    using Results = std::function<void(const Contacts&)>;
    // Code 0: the search ended normally.
    using Completion = std::function<void(int32_t code, const std::string& message)>;

    // The engine of the account; made on the first call for the address.
    static std::shared_ptr<ContactSearchEngine> ForAccount(const std::string& email,
                                                           const std::shared_ptr<gem::Context>& database);

    // With a local query: its list first, then (code 0) the service's hits
    // merged with it, then the completion. Without one: the service's hits,
    // then the completion. A failed request gives no hit list.
    CancelPtr Search(const std::string& keyword, int32_t offset, int32_t length,
                     std::unordered_map<std::string, std::string> extend, LocalQuery local, Results results,
                     Completion completion);

    // The seconds since `start`, to the platform's monitor under module
    // "APP" and `point` ("SearchLocalMail", "SearchRemoteMail").
    static void ReportCost(const char* point, std::chrono::steady_clock::time_point start);

    // The shorter list first (the local one when both are as long), then the
    // entries of the longer one whose address none of those before has.
    static Contacts MergeByAddress(const Contacts& local, const Contacts& server);

    ContactSearchEngine(std::string email, std::shared_ptr<gem::Context> database)
        : email_(std::move(email)), database_(std::move(database)) {}

private:
    CancelPtr searchServer(const std::string& keyword, int32_t offset, int32_t length,
                           const std::unordered_map<std::string, std::string>& extend,
                           std::function<void(const Contacts&, int32_t code, const std::string& message)> done);

    const std::string email_;
    const std::shared_ptr<gem::Context> database_;
};

}  // namespace wan
