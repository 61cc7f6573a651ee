// The calendar module's folder refresh and live lists.

#include "account.h"
#include "calendar.h"
#include "calendar/module/calendar_module.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "folder.h"
#include "gem/context.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace calendar_lists_detail {

constexpr int32_t kRefreshFilter = 7;
constexpr int32_t kWindow = 20;

template <class Row>
std::shared_ptr<acd::FilterSortSQLModel<Row, Row>> LiveList(const std::shared_ptr<gem::Context>& db,
                                                            const std::string& sort) {
    if (!db) return nullptr;
    auto model = std::make_shared<acd::FilterSortSQLModel<Row, Row>>(nullptr);
    model->setup(db, "", sort, "", -1, nullptr, nullptr, false, nullptr, acd::ACDVariant(), true);
    return model;
}

}  // namespace calendar_lists_detail

void CalendarModule::refreshCalendarsWithFolder(const std::shared_ptr<Folder>& folder,
                                                const std::shared_ptr<Account>& account, std::function<void()> success,
                                                CalendarFailure failure) {
    refreshCalendarsWithFolders({folder}, calendar_lists_detail::kRefreshFilter, account, std::move(success),
                                std::move(failure));
}

void CalendarModule::refreshCalendarsWithFolders(const std::vector<std::shared_ptr<Folder>>& folders, int32_t filter,
                                                 const std::shared_ptr<Account>& account,
                                                 std::function<void()> success, CalendarFailure failure) {
    auto db = database(account);
    auto sync = db ? GetSyncService<SyncServiceV1>(account->email(), db) : nullptr;
    if (!sync) {
        postToMain([failure] {
            if (failure) failure(std::make_shared<Error>(kNoDatabaseCode, "no database", false));
        });
        return;
    }
    SyncServiceV1::ParentList parents;
    for (const auto& folder : folders) {
        if (!folder) continue;
        auto entity = std::make_shared<FolderSyncEntity>();
        entity->InitWithFolder(folder);
        parents.push_back(entity);
    }
    // The caller hears once, after every folder has given its last report
    // (`WholeRefreshTally`).
    auto tally = std::make_shared<WholeRefreshTally>(parents.size());
    sync->DoSyncItemsInParents(
        parents, filter, kBizName,
        [success, failure, tally](bool ok, int32_t code, const std::string& message, const SyncEntityList&,
                                  bool willContinue) {
            if (!tally->Take(ok, code, message, willContinue)) return;
            if (!tally->failed()) {
                if (success) success();
            } else if (failure) {
                // A folder the service refuses in its answer fails with
                // code 0; a failure must never read as success.
                failure(tally->code() == 0 ? std::make_shared<Error>(kRefreshFailedCode, tally->message(), false)
                                           : std::make_shared<Error>(tally->code(), tally->message(), true));
            }
        },
        calendar_lists_detail::kWindow, 0);
}

std::shared_ptr<acd::FilterSortSQLModel<Calendar, Calendar>> CalendarModule::allCalendarModel(
    const std::shared_ptr<Account>& account) {
    return calendar_lists_detail::LiveList<Calendar>(database(account), "");
}

std::shared_ptr<acd::FilterSortSQLModel<CalendarEvent, CalendarEvent>> CalendarModule::allCalendarEventModel(
    const std::shared_ptr<Account>& account) {
    return calendar_lists_detail::LiveList<CalendarEvent>(database(account), "startTime");
}

std::shared_ptr<acd::FilterSortSQLModel<CalendarInstance, CalendarInstance>> CalendarModule::allCalendarInstanceModel(
    const std::shared_ptr<Account>& account) {
    return calendar_lists_detail::LiveList<CalendarInstance>(database(account), "startTime");
}

}  // namespace wan
