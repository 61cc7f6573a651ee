// The item endpoints: the folder sync ("v1/items/sync"), the space sync
// ("v2/items/sync") and the item update ("v1/items/update"), over the
// per-account change logs of the service state (item_store.h). The
// account is the one whose token the request carries.
#include <algorithm>
#include <optional>
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/mailbox_seed.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::dataObject;
using nlohmann::json;

template <class F>
RouteHandler itemHandler(F answer) {
    return [answer](const RouteRequest& request, ServiceState& state) {
        const auto data = dataObject(request.request);
        if (!data) return Reply::result(400, "data is not an object");
        const std::string account = request.request.token.account;
        return state.with([&](StateData& d) { return Reply::success(answer(d.items, account, *data)); });
    };
}

// Invitations and replies arrive as mails in the receivers' inboxes.
void fileInvitationMails(StateData& d) {
    for (auto& [address, mail] : d.calendarChanges.takeMails()) {
        d.mailbox.file(d.items, address, MailboxSeed::kInboxId, std::move(mail));
    }
}

// The answer to an update of "calendars" items; none for other items.
std::optional<Reply> calendarUpdate(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data || !data->contains("calendars")) return std::nullopt;
    const std::string account = request.request.token.account;
    // Sends, changes and deletes of items; the store answers replies.
    if (auto changed = state.with([&](StateData& d) {
            // Attachments name what the account uploaded ("v1/attachment").
            auto applied =
                d.calendarChanges.apply(d.calendars, d.items, account, *data, [&](const std::string& location) {
                    return d.mailbox.content(account, location);
                });
            fileInvitationMails(d);
            return applied;
        })) {
        return Reply::success(*changed);
    }
    // Scripted: replies refused.
    const bool reply = std::any_of((*data)["calendars"].begin(), (*data)["calendars"].end(),
                                   [](const nlohmann::json& entry) { return entry.is_object() && entry.contains("response"); });
    if (reply && state.with([](StateData& d) { return d.calendarChanges.refuseReplies; })) {
        return Reply::result(CalendarChanges::kReplyRefused, "reply refused");
    }
    auto outcome = state.with([&](StateData& d) {
        auto applied = d.calendars.update(account, *data);
        if (applied && applied->code == 200) d.calendarChanges.propagateReply(d.calendars, d.items, account, *data);
        fileInvitationMails(d);
        return applied;
    });
    if (!outcome) return std::nullopt;
    if (outcome->code != 200) return Reply::result(outcome->code, outcome->message);
    return Reply::success(outcome->data);
}

}  // namespace

void addItemRoutes(Router& router) {
    router.add(Route{.name = "items_sync_v1",
                     .service = "api",
                     .method = "GET",
                     .pattern = "v1/items/sync",
                     .policy = kSignedWithAccountToken,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const auto data = dataObject(request.request);
                         if (!data) return Reply::result(400, "data is not an object");
                         const std::string account = request.request.token.account;
                         return state.with([&](StateData& d) {
                             if (d.calendarChanges.syncFails(account, *data)) {
                                 return Reply::result(500, "calendar folder sync failed");
                             }
                             // Mail items: summaries cut, unread counts told.
                             Reply reply;
                             reply.body = d.mailbox.dumpAnswer(
                                 {{"resultCode", 200},
                                  {"resultMsg", "success"},
                                  {"data", d.mailbox.decorateSyncV1(account, *data, d.items.syncV1(account, *data))}});
                             return reply;
                         });
                     }});
    router.add(Route{.name = "items_sync_v2",
                     .service = "api",
                     .method = "GET",
                     .pattern = "v2/items/sync",
                     .policy = kSignedWithAccountToken,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         // The note scopes are the note store's.
                         if (auto reply = noteSync(request, state)) return *reply;
                         return itemHandler([](ItemStore& items, const std::string& account, const json& data) {
                             return items.syncV2(account, data);
                         })(request, state);
                     }});
    router.add(Route{.name = "items_update_v1",
                     .service = "api",
                     .method = "POST",
                     .pattern = "v1/items/update",
                     .policy = kSignedWithAccountToken,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         // Calendar replies ("calendars" items) have a store of their own.
                         if (auto reply = calendarUpdate(request, state)) return *reply;
                         // So do compose signatures (folder "8").
                         if (auto reply = signatureUpdate(request, state)) return *reply;
                         const auto data = dataObject(request.request);
                         if (!data) return Reply::result(400, "data is not an object");
                         const std::string account = request.request.token.account;
                         return state.with([&](StateData& d) {
                             // A mail sent or saved ("sendMail") is filed in the mailbox.
                             if (auto sent = d.mailbox.send(d.items, account, *data)) return Reply::success(*sent);
                             if (auto changed = d.mailbox.updateMails(d.items, account, *data)) {
                                 return Reply::success(*changed);
                             }
                             return Reply::success(d.items.update(account, *data));
                         });
                     }});
}

}  // namespace quenrak::testservice
