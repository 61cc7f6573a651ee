/*
 * Answers the invitation views' questions with the bridge modules and the SDK context. The
 * closures that need a module or the account look them up when they run, not when the struct is
 * built, so a struct made early works once they are there. Without its module a query gives an
 * empty list, a default record or 0, while a reply or a read mark reports an error through its
 * callback. The display-name lookup alone stays silent then, and its `learned` does not run.
 */
#include "UI/Calendar/Invitation/calendar_invitation_services.h"

#include <atomic>
#include <memory>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace kvm::calendar {

InvitationServices bridgeInvitationServices() {
    InvitationServices services;
    // Read again at each call, so a change of first account is followed by closures already handed
    // out. With no account the modules are given a default record.
    const auto account = [] { return sdkContext().firstAccount().value_or(WANAccount()); };
    services.parseEvents = [account](const QString& info) {
        QList<WANCalendarEvent> events;
        const auto module = WANMailModule::GetInstance();
        if (!module) return events;
        // A value of another type is skipped and the rest keep their order, so the list may be
        // shorter than what the parser gave.
        for (const QVariant& value : module->parseMailCalendar(account(), info)) {
            if (value.canConvert<WANCalendarEvent>()) events.append(qvariant_cast<WANCalendarEvent>(value));
        }
        return events;
    };
    services.parseCalendar = [account](const QString& info) {
        const auto module = WANMailModule::GetInstance();
        return module ? qvariant_cast<WANCalendar>(module->parseCalendar(account(), info)) : WANCalendar();
    };
    services.parseResponseStatus = [account](const QString& info) -> qint64 {
        const auto module = WANMailModule::GetInstance();
        return module ? module->parseResponseStatus(account(), info) : 0;
    };
    services.isOwnEmail = [](const QString& email) { return sdkContext().isOwnEmail(email); };
    services.folderWithRid = [account](qint64 folderRid) {
        const auto module = WANFolderModule::GetInstance();
        return module ? module->folderWithFolderRid(account(), folderRid) : WANFolder();
    };
    services.eventsForItemId = [account](const QString& itemId) {
        const auto module = WANCalendarModule::GetInstance();
        return module ? module->eventsForCalendarItemID(itemId, account()) : QList<WANCalendarEvent>();
    };
    services.folderOfCalendar = [](const WANCalendar& calendar) { return bridge::calendar::folder(calendar); };
    services.calendarForItemId = [account](const QString& itemId) {
        const auto module = WANCalendarModule::GetInstance();
        // An empty id is answered with a default record before the module is asked.
        return module && !itemId.isEmpty() ? module->calendarForItemID(itemId, account()) : WANCalendar();
    };
    services.respond = [account](const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event, int status,
                                 const WANFolder& folder, QObject* receiver, InvitationServices::DoneBlock done,
                                 InvitationServices::FailBlock fail) {
        const auto module = WANCalendarModule::GetInstance();
        if (!module) {
            // This failure runs before `respond` returns, on the caller's stack, and `receiver`
            // plays no part in it. A caller must have its state ready before it calls.
            if (fail) fail(WANError(300, QStringLiteral("calendar not available"), QStringLiteral("calendar")));
            return;
        }
        module->responseCalendar(calendar, event, status, folder, account(), false, receiver, std::move(done),
                                 std::move(fail));
    };
    services.matchDisplayNames = [](const WANDisplayNameMaps& people, std::function<void()> learned) {
        const auto module = WANDisplayNameModule::GetInstance();
        const auto first = sdkContext().firstAccount();
        if (!module || !first || people.isEmpty()) return;
        // Every source: contacts, the organisation and the service.
        constexpr qint32 kAllMatchDomains = 255;
        // The module answers from its memory at once, then once more with
        // what its sources found: only that second answer is news.
        auto answers = std::make_shared<std::atomic<int>>(0);
        module->matchDisplayNames(people, kAllMatchDomains, *first, nullptr,
                                  WANMatchDisplayNamesCallbackImp::create([answers, learned](const WANDisplayNameMaps&) {
                                      // `fetch_add` gives the count before this answer: 0 for the
                                      // first, 1 for the second, 2 for a third, so `learned` runs
                                      // at most once. The closure shares ownership of the counter
                                      // because the answers may come after this call has returned.
                                      if (answers->fetch_add(1) == 1 && learned) learned();
                                  }));
    };
    services.markRead = [account](const WANMail& mail, QObject* receiver, InvitationServices::ReadDone done) {
        const auto module = WANMailModule::GetInstance();
        if (!module) {
            // Nothing was marked: said as a failure, not as done.
            if (done) done(WANError(-1, QStringLiteral("the mail module is not set up"), {}));
            return;
        }
        module->changeReadStatus(
            {mail}, true, account(), receiver,
            [done] {
                // Success is an empty optional; `done` is copied into both closures since either
                // may be the one to run.
                if (done) done(std::nullopt);
            },
            [done](const WANError& error) {
                if (done) done(error);
            });
    };
    return services;
}

}  // namespace kvm::calendar
