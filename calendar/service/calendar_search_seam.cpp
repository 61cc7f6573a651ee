/*
 * Adds the event search to the combined search: each query goes to the calendar module, and the
 * rows it finds go back through the success callback.
 */
#include "calendar/service/calendar_search_seam.h"

#include "calendar/module/calendar_module.h"
#include "presenters/search/search_module.h"

namespace wan {

void InstallCalendarSearchPart() {
    // Starts from the parts already set and replaces only the event search, so slots filled
    // elsewhere keep their functions.
    SearchModuleParts parts = SearchModuleParts::Get();
    parts.events = [](const std::string& keyword, const std::shared_ptr<Account>& account, int32_t limit,
                      const std::shared_ptr<zorvel_gen::SearchCalendarSuccessCallback>& success,
                      std::function<void(const ErrorPtr&)> failure) -> std::shared_ptr<zorvel_gen::ICancel> {
        auto module = CalendarModule::GetInstance();
        if (!module) {
            // The failure is called before the return, and the null result leaves the caller
            // nothing to cancel.
            if (failure) failure(std::make_shared<Error>(CalendarModule::kNoDatabaseCode, "no calendar module", false));
            return nullptr;
        }
        return module->search(
            keyword, account, limit,
            [success](const std::string& word, const EventRows& events) {
                if (success) success->call(word, zorvel_gen::SearchEvents(events.begin(), events.end()));
            },
            std::move(failure));
    };
    SearchModuleParts::Set(std::move(parts));
}

}  // namespace wan
