// The note endpoints: "v2/items/update" over the note store, and the note
// scopes of the space item sync ("v2/items/sync", data scopes 21 and 28),
// which the item routes hand over through `noteSync`.
#include <optional>
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

// Connects two note requests to the note store: a sync, claimed only when its data qualifies, and
// an update route with refusals of its own. Both take the account from the request's token.
std::optional<Reply> noteSync(const RouteRequest& request, ServiceState& state) {
    const auto data = auth_support::dataObject(request.request);
    // An empty result tells the caller that this is no note sync; a missing data object counts as
    // that too, not as an error.
    if (!data || !NoteStore::isNoteSync(*data)) return std::nullopt;
    const std::string account = request.request.token.account;
    return state.with([&](StateData& d) { return Reply::success(d.notes.sync(account, *data)); });
}

void addNoteRoutes(Router& router) {
    router.add(Route{.name = "items_update_v2",
                     .service = "api",
                     .method = "POST",
                     .pattern = "v2/items/update",
                     .policy = kSignedWithAccountToken,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const auto data = auth_support::dataObject(request.request);
                         if (!data) return Reply::result(400, "data is not an object");
                         const std::string account = request.request.token.account;
                         return state.with([&](StateData& d) {
                             // Checked in the same state.with call as the update and ahead of it,
                             // so a refused request answers 404 without reaching update.
                             if (!d.notes.isNoteUpdate(account, *data)) {
                                 return Reply::result(404, "no such space");
                             }
                             return Reply::success(d.notes.update(d.items, account, *data));
                         });
                     }});
}

}  // namespace quenrak::testservice
