/*
 * Fetches one business card over the network and merges it into the local database. The request's
 * answer becomes the in-memory record first, and a read-write transaction then updates or inserts
 * the row before completion is posted to the main thread. Callbacks along the way hold the task
 * weakly, so a pending request or queued write does not prolong its life.
 */
#include "src/contact/directory/get_company_info_task.h"

#include <utility>

#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/contact/directory/directory_requests.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

GetCompanyInfoTask::GetCompanyInfoTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                                       std::string email)
    : BizBaseTask(std::move(context), accountKey), email_(std::move(email)) {}

void GetCompanyInfoTask::process() {
    auto request = std::make_shared<ApiCompanyContactRequest>(email_);
    std::weak_ptr<GetCompanyInfoTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // A response of another type is replaced by one built from a null Json, so the handler is
        // given an object to inspect in either case.
        auto answer = std::dynamic_pointer_cast<ApiCompanyContactResponse>(response);
        self->HandleResponse(answer ? answer : std::make_shared<ApiCompanyContactResponse>(json11::Json()));
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // With no response at all the task fails with code -1 and an empty message.
        self->complete(std::make_shared<Error>(response ? response->resultCode : -1,
                                               response ? response->resultMsg : std::string(), true));
    };
    sendRequest(request);
}

void GetCompanyInfoTask::HandleResponse(const std::shared_ptr<ApiCompanyContactResponse>& response) {
    if (response && response->companyContact.is_object()) record_ = CompanyContact::fromJson(response->companyContact);
    // The database is looked up just when there is a card to store. A card without a database
    // still ends in success: `record_` is set and nothing is written.
    auto database = record_ ? GetContext() : nullptr;
    if (!database) {
        complete(nullptr);
        return;
    }
    std::weak_ptr<GetCompanyInfoTask> weak = weak_from_this();
    // The write runs later and must not reach into the task, so it takes its own copies of the
    // record pointer and the address.
    auto record = record_;
    const std::string email = email_;
    database->executeReadWrite2([weak, database, record, email](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                                gem::TransactionCompletion& completion) {
        if (!weak.lock()) return;
        std::shared_ptr<MutableCompanyContact> row;
        if (auto query = CompanyContact::queryWithCondition("email = ?", c)) {
            query->bind(email);
            // The query's object is copied into a mutable one, and the setters below work on that
            // copy.
            if (query->next()) row = CompanyContact::objectFromQuery(query, 0, false)->mutableCopy();
        }
        // Must be noted before `row` gets its fallback object; afterwards the pointer is non-null
        // in both cases and could no longer tell an update from an insert.
        const bool stored = row != nullptr;
        if (!row) row = std::make_shared<MutableCompanyContact>();
        // Fields are overwritten without a test for empty, so a job title missing from the new
        // card also replaces the stored one.
        row->setWorkNo(record->workNo());
        row->setType(record->type());
        row->setJobTitle(record->jobTitle());
        row->setEmail(record->email());
        row->setDepartmentId(record->departmentId());
        row->setDepartmentName(record->departmentName());
        row->setNickName(record->nickName());
        row->setName(record->name());
        row->setIndirectPhone(record->indirectPhone());
        row->setCompanyId(record->companyId());
        row->setCompanyName(record->companyName());
        row->setMobile(record->mobile());
        if (stored) {
            row->updateObject(c);
        } else {
            row->addToContext(database);
            row->insertObject(c);
        }
        // Completion is handed to the transaction instead of being called inside the block, and
        // then moves to the main thread. Each hop locks the task anew, since it may be released in
        // between.
        completion = [weak](const gem::TransactionResult&) {
            postToMain([weak] {
                if (auto self = weak.lock()) self->complete(nullptr);
            });
        };
    });
}

}  // namespace wan
