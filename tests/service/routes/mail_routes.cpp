// The mail endpoints over the per-account mailboxes (mailbox_store.h): a
// mail's detail ("v1/mail/detail"), the item search ("v1/items/search"), the
// mail count, the virus scan and the recipients' delivery states, and the
// attachment contents ("v1/attachment" of the content service: uploads and
// downloads), and the preview service's attachment thumbnails
// ("preview/img/single"). The account is the one whose token the request
// carries; every second JSON answer writes non-ASCII text as \u escapes.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::dataObject;
using nlohmann::json;

// Turns a query on the mailbox into a route handler. A request without a "data" object reaches
// `answer` as an empty object, so the query must cope with absent keys. `answer` returns the whole
// envelope, as success() builds it, not just its data, because dumpAnswer writes out what it is
// given.
template <class F>
RouteHandler mailHandler(F answer) {
    return [answer](const RouteRequest& request, ServiceState& state) {
        const json data = dataObject(request.request).value_or(json::object());
        const std::string account = request.request.token.account;
        return state.with([&](StateData& d) {
            Reply reply;
            reply.body = d.mailbox.dumpAnswer(answer(d.mailbox, account, data));
            return reply;
        });
    };
}

// What a refused detail answers (a server-side failure).
constexpr int kRefusedDetailCode = 500;

// Plain JSON rather than a Reply, so that the caller can still pass it through the mailbox's
// dumpAnswer.
json success(json data) { return {{"resultCode", 200}, {"resultMsg", "success"}, {"data", std::move(data)}}; }

Route mailRoute(std::string name, std::string path, RouteHandler handler) {
    return Route{.name = std::move(name),
                 .service = "api",
                 .method = "GET",
                 .pattern = std::move(path),
                 .policy = kSignedWithAccountToken,
                 .handler = std::move(handler)};
}

// The content service's attachment routes.
Route contentRoute(std::string name, std::string method, RouteHandler handler) {
    // Upload and download share this one pattern, so only the method tells the two routes apart.
    return Route{.name = std::move(name),
                 .service = "content",
                 .method = std::move(method),
                 .pattern = "v1/attachment",
                 .policy = kUnsignedWithToken,
                 .handler = std::move(handler)};
}

// A thumbnail is the stored attachment itself, served as an image: the tests
// check which attachment and rule were asked for, not the scaling. The
// preview service answers its refusals without "resultCode".
Reply thumbnail(const RouteRequest& request, ServiceState& state) {
    const auto& params = request.request;
    // An empty "attachid" counts as an absent one. With attachid="" and bizid="b7" the key is
    // "b7"; with attachid="a1" the "bizid" is not looked at.
    const std::string attachId = params.param("attachid").value_or("");
    const std::string key = attachId.empty() ? params.param("bizid").value_or("") : attachId;
    const std::string account = params.token.account;
    return state.with([&](StateData& d) {
        // Without a key the store is not asked, and the answer is the same as for an unknown key.
        const std::string* bytes = key.empty() ? nullptr : d.mailbox.content(account, key);
        if (!bytes) return Reply::json({{"status", "200002"}, {"message", "thumbnail not found"}});
        Reply reply;
        reply.contentType = "image/jpeg";
        // Copied, not moved: the bytes belong to the mailbox and must still be there for the next
        // request.
        reply.body = *bytes;
        return reply;
    });
}

// The answer's body, sent chunked over `total`: a blank at a time ahead of
// it (JSON allows them), so the link never falls idle.
constexpr std::chrono::milliseconds kSlowAnswerPause{2000};

// Keeps the reply's other fields and replaces its body with a source that writes it late. The
// blanks come before the body, so this suits JSON answers only; in binary contents they would be
// extra bytes.
Reply slowly(Reply reply, std::chrono::milliseconds total) {
    // Held by a shared pointer so that the source owns the body after this function returns, and
    // copies of the source share one string.
    auto body = std::make_shared<std::string>(std::move(reply.body));
    reply.body.clear();
    reply.source = BodySource{std::nullopt, [body, total](BodyChannel& channel) {
                                  // The time runs from the moment the source is called, not from
                                  // when the reply was built. With a total of zero the loop is
                                  // skipped and the body goes out at once.
                                  const auto end = std::chrono::steady_clock::now() + total;
                                  while (std::chrono::steady_clock::now() < end) {
                                      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                          end - std::chrono::steady_clock::now());
                                      // The last pause is cut to the time left: a total of 5000 ms
                                      // gives blanks at about 0, 2000 and 4000 ms, then the body
                                      // at 5000. A failed write or wait ends the source before the
                                      // body is written.
                                      if (!channel.write(" ") || !channel.waitFor(std::min(kSlowAnswerPause, left))) return false;
                                  }
                                  return channel.write(*body);
                              }};
    return reply;
}

}  // namespace

// Gives code outside this file a way to call the thumbnail handler, which the unnamed namespace
// hides.
Reply storedThumbnail(const RouteRequest& request, ServiceState& state) { return thumbnail(request, state); }

void addMailRoutes(Router& router) {
    router.add(Route{.name = "get_thumbnail",
                     .service = "preview",
                     .method = "GET",
                     .pattern = "preview/img/single",
                     .policy = kUnsignedWithToken,
                     .handler = thumbnail});
    router.add(contentRoute("attachment_upload", "POST", [](const RouteRequest& request, ServiceState& state) {
        const RecordedPart* file = nullptr;
        // The loop does not stop at a match, so with several "attachment" parts the last one that
        // has bytes is stored. The pointer refers into the request's own parts.
        for (const auto& part : request.request.parts) {
            if (part.name == "attachment" && part.bytes) file = &part;
        }
        if (!file) return Reply::result(400, "no attachment part");
        const std::string account = request.request.token.account;
        return state.with([&](StateData& d) {
            // Checked before the upload, so a refused one leaves nothing in the mailbox. A request
            // without the part has already been answered with 400, whatever this switch says.
            if (d.refuseAttachmentUploads) return Reply::result(500, "upload refused");
            const std::string location = d.mailbox.upload(account, *file->bytes);
            Reply reply = Reply::success({{"tempLocation", location}, {"size", file->bytes->size()}});
            // The upload is already stored here and only its answer is late. The pauses happen
            // when the source runs, not inside this call on the state.
            if (d.attachmentAnswerMs > 0) reply = slowly(std::move(reply), std::chrono::milliseconds(d.attachmentAnswerMs));
            return reply;
        });
    }));
    router.add(contentRoute("attachment_download", "GET", [](const RouteRequest& request, ServiceState& state) {
        const json data = dataObject(request.request).value_or(json::object());
        const std::string account = request.request.token.account;
        return state.with([&](StateData& d) {
            // The same lookup that serves thumbnails, by account and key, so one account's id is
            // not looked up under another's.
            const std::string* bytes = d.mailbox.content(account, auth_support::text(data, "fileId"));
            if (!bytes) return Reply::result(MailboxStore::kUnknownMailCode, "file not found");
            Reply reply;
            reply.contentType = "application/octet-stream";
            reply.body = *bytes;
            return reply;
        });
    }));
    // Written out instead of using mailHandler, which hands over only the mailbox, while this
    // answer also depends on a switch in the service state.
    router.add(mailRoute("mail_detail", "v1/mail/detail", [](const RouteRequest& request, ServiceState& state) {
        const json data = dataObject(request.request).value_or(json::object());
        const std::string account = request.request.token.account;
        return state.with([&](StateData& d) {
            json answer;
            auto mail = d.mailbox.detail(account, data);
            // The missing mail must be ruled out first, since the next condition reads the mail.
            // With refusals switched on, a mail without "calendar" is still answered normally.
            if (!mail) {
                answer = {{"resultCode", MailboxStore::kUnknownMailCode}, {"resultMsg", MailboxStore::kUnknownMailError}};
            } else if (d.refuseInvitationDetails && mail->contains("calendar")) {
                answer = {{"resultCode", kRefusedDetailCode}, {"resultMsg", "detail refused"}};
            } else {
                answer = success(*mail);
            }
            Reply reply;
            // Refusals are written by dumpAnswer too, so all three outcomes go out the same way.
            reply.body = d.mailbox.dumpAnswer(answer);
            return reply;
        });
    }));
    router.add(mailRoute("items_search", "v1/items/search",
                         mailHandler([](MailboxStore& box, const std::string& account, const json& data) {
                             return success(box.search(account, data));
                         })));
    // The count is for the whole account; whatever "data" the request carries is ignored.
    router.add(mailRoute("mail_count", "v1/mail/count",
                         mailHandler([](MailboxStore& box, const std::string& account, const json&) {
                             return success(box.mailCount(account));
                         })));
    // As with the search and the count, the store's result is always wrapped as a success, so a
    // failure code would need a handler of its own, as the mail detail has.
    router.add(mailRoute("mail_scanvirus", "v1/mail/scanvirus",
                         mailHandler([](MailboxStore& box, const std::string& account, const json& data) {
                             return success(box.scanVirus(account, data));
                         })));
    router.add(mailRoute("mail_sentstatusdetail", "v1/mail/sentstatusdetail",
                         mailHandler([](MailboxStore& box, const std::string& account, const json& data) {
                             return success(box.sentStatusDetail(account, data));
                         })));
}

}  // namespace quenrak::testservice
