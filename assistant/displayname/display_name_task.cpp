#include "assistant/displayname/display_name_task.h"

#include <codecvt>
#include <locale>
#include <utility>

#include "ZorvelSDK-Depends/pinyin/pinyin.h"
#include "account.h"
#include "driver/util/clock.h"
#include "driver/util/log_line.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "src/skeleton/account/requests/user_requests.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr int32_t kLanguageSlot = 9;
// The class id of the directory's CompanyName rows (part of the stored ids).
constexpr uint32_t kCompanyNameClassID = 32;
constexpr const char* kCompanyNameSelect =
    "SELECT name, updateTime, rid FROM CompanyName WHERE email = ? AND lauguage = ?";

bool companyNameTableExists(const std::shared_ptr<gem::ReadConnection>& connection) {
    auto query = connection->query("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'CompanyName'");
    return query && query->next();
}

std::wstring wideText(const std::string& utf8) {
    try {
        return std::wstring_convert<std::codecvt_utf8<wchar_t>>().from_bytes(utf8);
    } catch (const std::range_error&) {
        return {};
    }
}

// One row per (address, language): an existing row keeps its id, address
// and language; an empty name leaves its pinyin columns as they were.
// A new row takes its id from the context's counter for the table, as rows
// the directory stores do: an id the database picked could later be handed
// out again by that counter. Without a counter (a table the context does
// not manage) the database picks.
void storeCompanyName(const std::shared_ptr<gem::Context>& database,
                      const std::shared_ptr<gem::ReadWriteConnection>& connection, const std::string& email,
                      const std::string& name, const std::string& language, int64_t time) {
    auto find = connection->query(kCompanyNameSelect);
    if (!find) return;
    find->bind(email);
    find->bind(language);
    const bool found = find->next();
    const int64_t rid = found ? find->int64ValueAtIndex(2) : 0;
    const uint64_t newRid = found ? 0 : database->nextRID(kCompanyNameClassID);
    const std::string idColumn = newRid != 0 ? "rid, " : "";
    const std::string idValue = newRid != 0 ? "?, " : "";
    std::shared_ptr<gem::SQLQuery> write;
    if (found && name.empty()) {
        write = connection->query("UPDATE CompanyName SET name = ?, updateTime = ? WHERE rid = ?");
        if (!write) return;
        write->bind(name);
        write->bind(time);
    } else {
        // A new row answered with an empty name stores empty pinyin, as the
        // table's own insert does, rather than NULL.
        const std::wstring wide = name.empty() ? std::wstring() : wideText(name);
        write = found ? connection->query(
                            "UPDATE CompanyName SET name = ?, updateTime = ?, pinYinName = ?, jianPinName = ? WHERE "
                            "rid = ?")
                      : connection->query("INSERT INTO CompanyName (" + idColumn +
                                          "name, updateTime, pinYinName, jianPinName, email, lauguage) VALUES (" +
                                          idValue + "?, ?, ?, ?, ?, ?)");
        if (!write) return;
        if (!found && newRid != 0) write->bind(newRid);
        write->bind(name);
        write->bind(time);
        write->bind(name.empty() ? std::string() : ::pinYinConvert(wide));
        write->bind(name.empty() ? std::string() : ::jianPinConvert(wide));
    }
    if (found) {
        write->bind(rid);
    } else {
        write->bind(email);
        write->bind(language);
    }
    if (!write->execute()) LogError("DisplayNameTask", "storeCompanyName", "", "a company name was not stored");
}

}  // namespace

bool ReadCompanyName(const std::shared_ptr<gem::ReadConnection>& connection, const std::string& email,
                     const std::string& language, CompanyNameRow& row) {
    if (!connection || !companyNameTableExists(connection)) return false;
    auto query = connection->query(kCompanyNameSelect);
    if (!query) return false;
    query->bind(email);
    query->bind(language);
    if (!query->next()) return false;
    row.name = query->stringValueAtIndex(0);
    row.updateTime = query->int64ValueAtIndex(1);
    return true;
}

DisplayNameTask::DisplayNameTask(const std::vector<std::string>& addresses, std::shared_ptr<SDKContext> context,
                                 std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)), addresses(addresses) {}

void DisplayNameTask::process() {
    if (language.empty() && context) language = context->GetConfigValue(kLanguageSlot);
    auto request = std::make_shared<ApiDisplayNameRequest>(addresses, language);
    std::weak_ptr<DisplayNameTask> weak = weak_from_this();
    const int64_t startTime = NowSeconds();
    std::string rowLanguage = language;
    auto root = SDKRoot::Process();
    if (auto entrance = root ? root->entrance() : nullptr) {
        rowLanguage = entrance->currentLanguage();
        language = rowLanguage;
    }
    request->onSuccess = [weak, startTime, rowLanguage](const std::shared_ptr<ApiBaseResponse>& reply) {
        auto self = weak.lock();
        if (!self) return;
        auto names = std::dynamic_pointer_cast<ApiDisplayNameResponse>(reply);
        if (names) self->results = names->displayNames;
        auto finish = [weak] {
            postToMain([weak] {
                if (auto task = weak.lock()) task->complete(nullptr);
            });
        };
        auto database = self->GetContext();
        if (!database || self->results.empty()) {
            finish();
            return;
        }
        auto rows = self->results;
        // Each row is written on its own: a failed statement leaves the
        // others stored, and the answer goes to the creator in any case.
        database->executeWrite(
            [database, rows, startTime, rowLanguage](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&,
                                           gem::TransactionCompletion&) {
                if (!companyNameTableExists(connection)) return;
                for (const auto& [email, name] : rows)
                    storeCompanyName(database, connection, email, name, rowLanguage, startTime);
            },
            [finish](const gem::TransactionResult&) { finish(); });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        const int32_t code = reply ? reply->resultCode : -999;
        const std::string message = reply ? reply->resultMsg : std::string();
        postToMain([weak, code, message] {
            if (auto self = weak.lock()) self->complete(std::make_shared<Error>(code, message, true));
        });
    };
    sendRequest(request);
}

}  // namespace wan
