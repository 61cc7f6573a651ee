/*
 * Gives the compose window two functions: one lists an account's calendar folders, the other sends
 * an invitation. Neither captures anything; each looks up the service or the module when it is
 * called, so installing them needs no signed-in account. A missing user or service gives an empty
 * folder list, a missing module or folder a call of the failure function.
 */
#include "calendar/service/calendar_compose_seam.h"

#include <string>
#include <vector>

#include "account.h"
#include "attachment.h"
#include "calendar/draft/calendar_event_draft.h"
#include "calendar/module/calendar_module.h"
#include "calendar/service/calendar_service.h"
#include "presenters/compose/compose_calendar_parts.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"

namespace wan {

namespace compose_seam_detail {

// Null without an SDK, without an account, or when the user found by the account's email is not a
// User. CalendarService::GetInstance accepts that null, so its result is the one to check.
std::shared_ptr<User> signedInUser(const std::shared_ptr<Account>& account) {
    auto sdk = zorvel_gen::OpenSDK::GetSDK();
    return sdk && account ? std::dynamic_pointer_cast<User>(sdk->GetUserFromEmail(account->email())) : nullptr;
}

}  // namespace compose_seam_detail

void InstallCalendarComposePart() {
    ComposeCalendarParts parts;
    parts.folders = [](const std::shared_ptr<Account>& account) {
        std::vector<std::shared_ptr<Folder>> out;
        auto service = CalendarService::GetInstance(compose_seam_detail::signedInUser(account));
        if (!service) return out;
        for (const auto& item : service->folders()) {
            // Items of another type and items without a folder are skipped, so the list can be
            // shorter than the service's.
            auto row = std::dynamic_pointer_cast<FolderItem>(item);
            if (auto folder = row ? row->folder() : nullptr) out.push_back(folder);
        }
        return out;
    };
    parts.send = [](const std::shared_ptr<MutableCalendar>& calendar, const std::shared_ptr<MutableCalendarEvent>& event,
                    const std::vector<std::shared_ptr<Attachment>>& attachments, const std::shared_ptr<Folder>& folder,
                    const std::shared_ptr<Account>& account, std::function<void()> success,
                    std::function<void(const ErrorPtr&)> failure) {
        auto module = CalendarModule::GetInstance();
        // Both cases share one code and differ in the text; with module and folder both missing
        // the text names the module. The failure runs before send returns.
        if (!module || !folder) {
            if (failure) {
                failure(std::make_shared<Error>(CalendarEventDraft::kNoFolderCode,
                                                module ? "no calendar folder" : "no calendar module", false));
            }
            return;
        }
        std::vector<std::shared_ptr<MutableAttachment>> rows;
        for (const auto& row : attachments) {
            if (!row) continue;
            auto writable = std::dynamic_pointer_cast<MutableAttachment>(row);
            // An attachment that is already mutable is passed on as the same object, shared with
            // the caller; any other is sent as a copy.
            rows.push_back(writable ? writable : row->mutableCopy());
        }
        module->sendCalendar(calendar, event, rows, folder, account, false, std::move(success), std::move(failure));
    };
    ComposeCalendarParts::Set(std::move(parts));
}

}  // namespace wan
