// `wan::DisplayNameTask`: asks the service for the display names of a few
// addresses in one language, stores each answer in the account's
// `CompanyName` table and keeps the answers in `results` for its creator.
//
// The creator sets `language` (empty: the SDK's current language), installs
// the success and failure functions and queues the task; it reads `results`
// once the success function has run.
//
// Threads: `process` and the reply run on the task's queue ("main"); the
// rows are written on the account database's write queue; success and
// failure are reported on "main". Must be owned by a shared pointer.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/skeleton/biz/biz_base_task.h"

namespace gem {
class Context;
class ReadConnection;
}  // namespace gem

namespace wan {

// A stored company name of one address and language.
struct CompanyNameRow {
    std::string name;
    int64_t updateTime = 0;
};

// The row of (email, language), read on `connection`; false when there is
// none, or no `CompanyName` table yet (the company directory creates it).
bool ReadCompanyName(const std::shared_ptr<gem::ReadConnection>& connection, const std::string& email,
                     const std::string& language, CompanyNameRow& row);

class DisplayNameTask final : public BizBaseTask, public std::enable_shared_from_this<DisplayNameTask> {
public:
    DisplayNameTask(const std::vector<std::string>& addresses, std::shared_ptr<SDKContext> context,
                    std::shared_ptr<Account> account);

    const char* className() override { return "DisplayNameTask"; }
    void process() override;

    // Address as the service wrote it -> name; written once, on the reply.
    std::unordered_map<std::string, std::string> results;
    std::string language;
    const std::vector<std::string> addresses;
};

}  // namespace wan
