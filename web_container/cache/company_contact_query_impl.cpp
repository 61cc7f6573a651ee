/*
 * Loads an account's company departments and counts through the web-mail service, keeps them in
 * memory and answers page callbacks from there. A request made before the load queues its callback
 * and starts the warm-up; the reply or a failure then takes the whole queue and answers it. There
 * are two department maps: the full one from the service, and a smaller one with the departments
 * of the recipients reported so far and their parent chains. The mutex guards this state, and
 * callbacks run after it is released.
 */
#include "web_container/cache/company_contact_query_impl.h"

#include <set>
#include <utility>

#include "driver/rpc/i_rpc_client.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

constexpr const char* kCompanyContactQueryImplModule = "CompanyContactQueryImpl";

}  // namespace

CompanyContactQueryImpl::CompanyContactQueryImpl(const std::string& accountEmail) : accountEmail_(accountEmail) {}

std::string CompanyContactQueryImpl::MapText(const Departments& map) {
    // std::map keeps the ids in order, as json11 writes an object's keys.
    return json11::Json(json11::Json::object(map.begin(), map.end())).dump();
}

void CompanyContactQueryImpl::Warmup() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Callers that arrive while a request is out share that one, and after a successful load
        // no further request is sent.
        if (loaded_ || loading_) return;
        loading_ = true;
    }
    LogInfo(kCompanyContactQueryImplModule, "Warmup", "", "do warm up");
    auto request = std::make_shared<RPCWebProxyRequest>("", kPath, "");
    // A weak pointer keeps a pending request from prolonging this object's life; a reply that
    // comes after its end is dropped. weak_from_this needs the object to be owned by a shared_ptr,
    // or lock() would yield nothing.
    std::weak_ptr<CompanyContactQueryImpl> weak = weak_from_this();
    request->onSuccess = [weak](const std::string& body) {
        if (auto self = weak.lock()) self->OnReply(body);
    };
    request->onFailure = [weak](int32_t, const std::string&) {
        if (auto self = weak.lock()) self->OnWarmupFailed();
    };
    auto client = RPCClientFactory::sharedInstance()->get_client(accountEmail_);
    if (!client) {
        LogWarning(kCompanyContactQueryImplModule, "Warmup", "", "no rpc client");
        // mutex_ must be free here: OnWarmupFailed locks it again, and std::mutex is not
        // recursive.
        OnWarmupFailed();
        return;
    }
    client->sendWebmail(request);
}

void CompanyContactQueryImpl::OnReply(const std::string& body) {
    std::string error;
    const json11::Json reply = json11::Json::parse(body, error);
    // Text that does not parse gives a null value and fails here, as an array does. An object
    // without the expected keys still counts as a load: json11 reads a missing count as 0 and
    // missing departments as an empty list.
    if (!reply.is_object()) {
        OnWarmupFailed();
        return;
    }
    Waiters waiters;
    int32_t accounts = 0;
    int32_t mailGroups = 0;
    std::string departments;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& department : reply["departments"].array_items()) {
            // emplace keeps the first element of an id sent twice.
            fullDepartments_.emplace(department["id"].string_value(), department);
        }
        fullDepartmentText_ = MapText(fullDepartments_);
        accountNum_ = reply["usedAccountNum"].int_value();
        mailGroupNum_ = reply["usedMailGroupNum"].int_value();
        loaded_ = true;
        loading_ = false;
        // Taken under the same lock that sets loaded_, so a caller has either queued already and
        // is in this list, or sees loaded_ and reads the cache. Nobody is left waiting or answered
        // twice.
        std::swap(waiters, waiters_);
        accounts = accountNum_;
        mailGroups = mailGroupNum_;
        departments = fullDepartmentText_;
    }
    // With the lock released, a callback may ask this object again without a deadlock. Department
    // waiters get the full map here, whereas GetDepartmentMap after the load hands out the smaller
    // one.
    Answer(waiters, accounts, mailGroups, departments);
}

void CompanyContactQueryImpl::OnWarmupFailed() {
    // Waiters are answered with the empty values rather than left waiting
    // for a reply that may never come; a later request warms up again.
    Waiters waiters;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loading_ = false;
        std::swap(waiters, waiters_);
    }
    Answer(waiters, 0, 0, "{}");
}

void CompanyContactQueryImpl::Answer(const Waiters& waiters, int32_t accounts, int32_t mailGroups,
                                     const std::string& departments) {
    for (const auto& callback : waiters.accounts) callback->call(accounts);
    for (const auto& callback : waiters.mailGroups) callback->call(mailGroups);
    for (const auto& callback : waiters.departments) callback->call(departments);
}

void CompanyContactQueryImpl::GetDepartmentMap(const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    if (!callback) return;
    std::string text;
    size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!loaded_) {
            waiters_.departments.push_back(callback);
        } else {
            size = minDepartments_.size();
            text = MapText(minDepartments_);
        }
    }
    // An empty map is written as "{}", so empty text means that nothing is loaded yet. The
    // callback was queued before this Warmup so that an immediate failure, such as a missing
    // client, answers it as well.
    if (text.empty()) {
        Warmup();
        return;
    }
    LogInfo(kCompanyContactQueryImplModule, "GetDepartmentMap", "", "hit min cache size = %d", static_cast<int>(size));
    callback->call(text);
}

void CompanyContactQueryImpl::GetAccountNum(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback) {
    AnswerCount(callback, &CompanyContactQueryImpl::accountNum_, &Waiters::accounts, "GetAccountNum");
}

void CompanyContactQueryImpl::GetMailGroupNum(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback) {
    AnswerCount(callback, &CompanyContactQueryImpl::mailGroupNum_, &Waiters::mailGroups, "GetMailGroupNum");
}

// The member pointers choose which count to read and which queue to join. With accountNum_ at 12
// after a load, GetAccountNum calls back with 12 before it returns; before a load the callback
// joins waiters_.accounts.
void CompanyContactQueryImpl::AnswerCount(const std::shared_ptr<zorvel_gen::WebIntCallback>& callback,
                                          int32_t CompanyContactQueryImpl::*count, IntWaiters Waiters::*waiters,
                                          const char* point) {
    if (!callback) return;
    bool loaded = false;
    int32_t value = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loaded = loaded_;
        if (loaded) {
            value = this->*count;
        } else {
            (waiters_.*waiters).push_back(callback);
        }
    }
    if (!loaded) {
        Warmup();
        return;
    }
    LogInfo(kCompanyContactQueryImplModule, point, "", "hit cache");
    callback->call(value);
}

// The caller must hold mutex_. For each recipient it climbs from the department to its top parent
// and copies what it passes: with 7 under 3 under 1 and topParentId "1", a recipient in 7 adds 7,
// 3 and 1. Text that does not parse or has no dataList array adds nothing.
void CompanyContactQueryImpl::AddRecipientDepartments(const std::string& result) {
    std::string error;
    const json11::Json parsed = json11::Json::parse(result, error);
    if (!error.empty() || !parsed["dataList"].is_array()) return;
    for (const auto& recipient : parsed["dataList"].array_items()) {
        const std::string& departmentId = recipient["departmentId"].string_value();
        if (departmentId.empty()) continue;
        // The chain comes from the service; a "parentId" link back to a
        // department already seen would otherwise loop for ever.
        std::set<std::string> visited;
        std::string topParentId;
        auto current = fullDepartments_.find(departmentId);
        // A parent id missing from the full map ends the climb too, and what was added up to there
        // stays.
        while (current != fullDepartments_.end() && visited.insert(current->first).second) {
            const json11::Json& department = current->second;
            const std::string& id = department["id"].string_value();
            minDepartments_.emplace(id, department);
            if (topParentId.empty()) topParentId = department["topParentId"].string_value();
            if (id == topParentId) break;
            current = fullDepartments_.find(department["parentId"].string_value());
        }
    }
}

// Adds to the smaller map, so departments from earlier searches remain.
void CompanyContactQueryImpl::OnRecipientSearchFinish(const std::string& result) {
    size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        AddRecipientDepartments(result);
        size = minDepartments_.size();
    }
    LogInfo(kCompanyContactQueryImplModule, "OnRecipientSearchFinish", "", "min department map size = %d", static_cast<int>(size));
}

void CompanyContactQueryImpl::OnRecentRecipientsLoad(const std::string& result) {
    size_t size = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recent recipients replace the smaller map instead of extending it. Clearing comes before
        // parsing, so an unreadable result leaves the map empty.
        minDepartments_.clear();
        AddRecipientDepartments(result);
        size = minDepartments_.size();
    }
    LogInfo(kCompanyContactQueryImplModule, "OnRecentRecipientsLoad", "", "min department map size = %d", static_cast<int>(size));
}

}  // namespace wan
