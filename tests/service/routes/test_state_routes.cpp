// "_test/state" under the api service: what a mailbox holds, for tests that
// drive the client from outside and check what reached the service rather
// than what the window says. Not a route of the real service, and it asks
// for no signature or token: the service listens on loopback only.
//
// GET api/_test/state?account=A[&folder=ID][&bodies=1] answers
// {"account", "tags": [{"id", "name", "color"}], "folders": [{"id", "name",
// "type", "parentId", "mails": [...]}]}: every folder of the folder list,
// and any folder that only the mails name; each mail as stored (id in
// "itemId", "subject", "from", "to", "date", "read", "tags", ...), its bodies
// only with "bodies=1"; a contact folder's contacts as stored under
// "contacts".
//
// GET api/_test/refuse-refresh?account=A answers the account's access
// tokens as expired from now on and refuses every refresh of its tokens
// (as a refresh token the service no longer knows); with "clear=1" the
// refreshes go through again. {"resultCode": "200"}.
//
// GET api/_test/calendar_faults?account=A[&syncFail=ID][&syncClear=ID]
// [&refuseDeletes=CODE] scripts the account's calendar: its folder ID's
// item syncs fail (or go through again), its deletes are answered with
// item result CODE (0: answered again). {"resultCode": "200"}.
//
// GET api/_test/refuse_invitation_details?on=1|0 fails the detail of
// every invitation mail while on.
// GET api/_test/drive_uploads answers {"uploads": [{"id", "size",
// "received", "sha256"}]}: every drive upload opened, the bytes it has
// received so far, and the SHA-256 of those bytes once they are all there.
//
// GET api/_test/push?account=A&type=N[&master=M] queues a push notification
// of type N ({"type": "N", "email": M, M defaulting to A}) for the account's
// subscription, as the service sends one (910: "upload your log").
//
// GET api/_test/deliver_mails?account=A&folder=F&count=N[&replies=K]
// [&subject=S][&html=H] files N new mails in folder F, dated after every
// mail the account holds and after now (mail arrives when it is filed), a
// second apart: the first K each join one of the
// K conversations of the folder whose newest mail is oldest ("Re: " and its
// subject), the others start conversations of their own ("Delivered 0" ...,
// or S, and S with its number when there are several), with the body H
// (plain text of the subject without one). The folder's change notice is
// queued for the account's subscription, as with mail arriving.
// {"filed": N, "replied": [the conversations' ids]}.
//
// GET api/_test/answer_invitation?account=A&item=ID&status=S answers the
// invitation ID as its attendee A would on another computer, with the
// status word S ("ACCEPTED", "DECLINED", ...): A's copy and the
// organiser's carry the answer, the organiser's inbox gets the reply mail,
// and the reply's sent copy is filed in A's sent folder, whose change
// notice is queued for A's subscription. {"mailId": the sent copy's id}.
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "tests/service/auth_control.h"
#include "tests/service/crypto.h"
#include "tests/service/mailbox_seed.h"
#include "tests/service/push_state.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

constexpr RoutePolicy kOpenTestRoute{.signature = SignaturePolicy::NotChecked,
                                     .checkTimestamp = false,
                                     .tokenRequired = false,
                                     .tokenPlace = std::nullopt};

// The handler of a slowdown switch: "ms", whole milliseconds (0: none; less
// is taken as 0), goes to `set`; it answers {"ms": N} as asked.
RouteHandler slowdownSwitch(void (*set)(StateData&, int64_t)) {
    return [set](const RouteRequest& request, ServiceState& state) {
        int64_t ms = 0;
        try {
            ms = std::stoll(request.request.param("ms").value_or("0"));
        } catch (...) {
            return Reply::result(400, "ms is not a number");
        }
        state.with([&](StateData& d) { set(d, std::max<int64_t>(ms, 0)); });
        return Reply::json(nlohmann::json{{"ms", ms}});
    };
}

// The folder's change notice for the account's subscription, as with mail
// arriving.
void queueFolderChange(StateData& d, const std::string& account, const std::string& folderId) {
    int folderType = 0;
    if (const auto folder = d.folders.folder(account, folderId)) folderType = folder->value("type", 0);
    d.push.pendingLines[account].push_back(dumpJson(push::folderChange(account, folderId, folderType)));
}

nlohmann::json mailboxState(const StateData& d, const std::string& account, const std::string& onlyFolder,
                            bool bodies) {
    std::map<std::string, nlohmann::json> folders;
    std::vector<std::string> order;
    const auto folderEntry = [&](const std::string& id) -> nlohmann::json& {
        auto [it, added] = folders.try_emplace(id, nlohmann::json{{"id", id}, {"name", ""}, {"mails", nlohmann::json::array()}});
        if (added) order.push_back(id);
        return it->second;
    };
    for (const nlohmann::json& folder : d.folders.folders(account)) {
        const std::string id = folder.value("folderId", "");
        if (id.empty()) continue;
        nlohmann::json& entry = folderEntry(id);
        entry["name"] = folder.value("name", "");
        entry["type"] = folder.value("type", 0);
        entry["parentId"] = folder.value("parentId", "0");
        const auto contacts = d.contacts.contacts(account, id);
        if (!contacts.empty()) {
            entry["contacts"] = nlohmann::json::array();
            for (const auto& [contactId, item] : contacts) entry["contacts"].push_back(item);
        }
    }
    for (nlohmann::json mail : d.mailbox.allMails(account)) {
        const std::string folderId = mail.value("folderId", "");
        if (!onlyFolder.empty() && folderId != onlyFolder) continue;
        if (!bodies) {
            mail.erase("bodyHTML");
            mail.erase("bodyPlain");
        }
        folderEntry(folderId)["mails"].push_back(std::move(mail));
    }
    nlohmann::json out = {{"account", account}, {"folders", nlohmann::json::array()}, {"tags", nlohmann::json::array()}};
    for (const std::string& id : order) {
        if (onlyFolder.empty() || id == onlyFolder) out["folders"].push_back(std::move(folders[id]));
    }
    if (auto tags = d.tags.find(account); tags != d.tags.end()) {
        for (const nlohmann::json& tag : tags->second) out["tags"].push_back(tag);
    }
    return out;
}

}  // namespace

void addTestStateRoutes(Router& router) {
    router.add(Route{.name = "test_state",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/state",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const std::string account = request.request.param("account").value_or("");
                         if (account.empty()) return Reply::result(400, "account missing");
                         const std::string folder = request.request.param("folder").value_or("");
                         const bool bodies = request.request.param("bodies").value_or("") == "1";
                         // items=<folder id>: that folder's stored items too
                         // (a calendar's events), under "items".
                         const std::string itemsOf = request.request.param("items").value_or("");
                         nlohmann::json answer = state.with([&](const StateData& d) {
                             nlohmann::json out = mailboxState(d, account, folder, bodies);
                             if (!itemsOf.empty()) out["items"] = d.items.items(account, itemsOf);
                             return out;
                         });
                         return Reply::json(answer);
                     }});
    router.add(Route{.name = "test_refuse_refresh",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/refuse-refresh",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const std::string account = request.request.param("account").value_or("");
                         if (account.empty()) return Reply::result(400, "account missing");
                         AuthControl auth(state);
                         auth.clearRefreshFailures(account);
                         if (request.request.param("clear").value_or("") != "1") {
                             auth.failRefresh(account, RefreshFailure{.sticky = true});
                             auth.expireAccessTokens(account);
                         }
                         return Reply::json(nlohmann::json{{"resultCode", "200"}});
                     }});
    router.add(Route{.name = "test_calendar_faults",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/calendar_faults",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const std::string account = request.request.param("account").value_or("");
                         if (account.empty()) return Reply::result(400, "account missing");
                         std::optional<int> refuse;
                         if (auto code = request.request.param("refuseDeletes")) {
                             try {
                                 refuse = std::stoi(*code);
                             } catch (...) {
                                 return Reply::result(400, "refuseDeletes is not a number");
                             }
                         }
                         state.with([&](StateData& d) {
                             if (auto id = request.request.param("syncFail")) d.calendarChanges.setSyncFailing(account, *id, true);
                             if (auto id = request.request.param("syncClear")) d.calendarChanges.setSyncFailing(account, *id, false);
                             if (refuse) d.calendarChanges.refuseDeletes(account, *refuse);
                         });
                         return Reply::json(nlohmann::json{{"resultCode", "200"}});
                     }});
    // GET api/_test/drive_slowdown?ms=N: each drive upload chunk and
    // download block waits N ms first (0: none).
    router.add(Route{.name = "test_drive_slowdown",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/drive_slowdown",
                     .policy = kOpenTestRoute,
                     .handler = slowdownSwitch([](StateData& d, int64_t ms) { d.drive.transferDelayMs = ms; })});
    // GET api/_test/unreachable?on=1|0: while on, every request but these
    // test routes is dropped unanswered, as by a service that cannot be
    // reached.
    router.add(Route{.name = "test_unreachable",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/unreachable",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const bool on = request.request.param("on").value_or("0") == "1";
                         state.with([&](StateData& d) { d.unreachable = on; });
                         return Reply::json(nlohmann::json{{"on", on}});
                     }});
    // GET api/_test/drive_refuse_uploads?on=1|0[&code=N]: every drive upload
    // chunk is refused with result code N (500 unless given) while on.
    router.add(Route{.name = "test_drive_refuse_uploads",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/drive_refuse_uploads",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const bool on = request.request.param("on").value_or("0") == "1";
                         int32_t code = 500;
                         try {
                             code = std::stoi(request.request.param("code").value_or("500"));
                         } catch (...) {
                             return Reply::result(400, "code is not a number");
                         }
                         state.with([&](StateData& d) { d.drive.refuseUploadChunks = on ? code : 0; });
                         return Reply::json(nlohmann::json{{"on", on}});
                     }});
    // GET api/_test/calendar_refuse_sends?code=N: every calendar send is
    // answered with an item result of N and stores nothing (0: stored again).
    router.add(Route{.name = "test_calendar_refuse_sends",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/calendar_refuse_sends",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         int code = 0;
                         try {
                             code = std::stoi(request.request.param("code").value_or("0"));
                         } catch (...) {
                             return Reply::result(400, "code is not a number");
                         }
                         state.with([&](StateData& d) { d.calendarChanges.refuseSends(code); });
                         return Reply::json(nlohmann::json{{"code", code}});
                     }});
    // GET api/_test/calendar_folder_rights?answer=stored|false|fail: the
    // folder right answers as each folder is marked, false for every folder,
    // or fails.
    router.add(Route{.name = "test_calendar_folder_rights",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/calendar_folder_rights",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const std::string answer = request.request.param("answer").value_or("stored");
                         using Rights = CalendarChanges::FolderRights;
                         Rights rights = Rights::Stored;
                         if (answer == "false") {
                             rights = Rights::Refused;
                         } else if (answer == "fail") {
                             rights = Rights::Failing;
                         } else if (answer != "stored") {
                             return Reply::result(400, "answer is stored, false or fail");
                         }
                         state.with([&](StateData& d) { d.calendarChanges.setFolderRights(rights); });
                         return Reply::json(nlohmann::json{{"answer", answer}});
                     }});
    // GET api/_test/refuse_attachment_uploads?on=1|0: every attachment upload
    // fails while on.
    router.add(Route{.name = "test_refuse_attachment_uploads",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/refuse_attachment_uploads",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const bool on = request.request.param("on").value_or("0") == "1";
                         state.with([&](StateData& d) { d.refuseAttachmentUploads = on; });
                         return Reply::json(nlohmann::json{{"on", on}});
                     }});
    // GET api/_test/attachment_slowdown?ms=N: every attachment upload's
    // answer takes N ms to arrive, moving all the while (0: at once).
    router.add(Route{.name = "test_attachment_slowdown",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/attachment_slowdown",
                     .policy = kOpenTestRoute,
                     .handler = slowdownSwitch([](StateData& d, int64_t ms) { d.attachmentAnswerMs = ms; })});
    // GET api/_test/calendar_refuse_replies?on=1|0: every reply to an
    // invitation is refused (1201) while on.
    router.add(Route{.name = "test_calendar_refuse_replies",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/calendar_refuse_replies",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const bool on = request.request.param("on").value_or("0") == "1";
                         state.with([&](StateData& d) { d.calendarChanges.refuseReplies = on; });
                         return Reply::json(nlohmann::json{{"on", on}});
                     }});
    // GET api/_test/refuse_invitation_details?on=1|0: "v1/mail/detail" of
    // every mail carrying an invitation fails while on.
    router.add(Route{.name = "test_refuse_invitation_details",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/refuse_invitation_details",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const bool on = request.request.param("on").value_or("0") == "1";
                         state.with([&](StateData& d) { d.refuseInvitationDetails = on; });
                         return Reply::json(nlohmann::json{{"on", on}});
                     }});
    router.add(Route{.name = "test_push",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/push",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const std::string account = request.request.param("account").value_or("");
                         if (account.empty()) return Reply::result(400, "account missing");
                         int type = 0;
                         try {
                             type = std::stoi(request.request.param("type").value_or(""));
                         } catch (...) {
                             return Reply::result(400, "type is not a number");
                         }
                         const std::string master = request.request.param("master").value_or(account);
                         push::queueLine(state, account, dumpJson(push::notification(type, master)));
                         return Reply::json(nlohmann::json{{"queued", type}});
                     }});
    router.add(Route{.name = "test_deliver_mails",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/deliver_mails",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const std::string account = request.request.param("account").value_or("");
                         const std::string folderId = request.request.param("folder").value_or("");
                         if (account.empty() || folderId.empty()) return Reply::result(400, "account or folder missing");
                         long count = 0;
                         long replies = 0;
                         try {
                             count = std::stol(request.request.param("count").value_or(""));
                             replies = std::stol(request.request.param("replies").value_or("0"));
                         } catch (...) {
                             return Reply::result(400, "count or replies is not a number");
                         }
                         if (count < 1 || count > 10000 || replies < 0 || replies > count) {
                             return Reply::result(400, "count or replies out of range");
                         }
                         const std::string title = request.request.param("subject").value_or("");
                         const std::string html = request.request.param("html").value_or("");
                         nlohmann::json answer = state.with([&](StateData& d) {
                             int64_t newest = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::system_clock::now().time_since_epoch())
                                                  .count();
                             for (const nlohmann::json& mail : d.mailbox.allMails(account)) {
                                 newest = std::max(newest, mail.value("date", int64_t{0}));
                             }
                             // The folder's conversations, the one whose newest mail is oldest first.
                             std::map<std::string, std::pair<int64_t, std::string>> latest;  // id: date, subject
                             for (const nlohmann::json& mail : d.mailbox.mailsIn(account, folderId)) {
                                 const std::string session = mail.value("sessionId", "");
                                 if (session.empty()) continue;
                                 auto& [date, subject] = latest[session];
                                 if (mail.value("date", int64_t{0}) >= date) {
                                     date = mail.value("date", int64_t{0});
                                     subject = mail.value("subject", "");
                                 }
                             }
                             std::vector<std::pair<int64_t, std::string>> oldest;
                             for (const auto& [session, last] : latest) oldest.emplace_back(last.first, session);
                             std::sort(oldest.begin(), oldest.end());
                             nlohmann::json replied = nlohmann::json::array();
                             const nlohmann::json self = {{"address", account}, {"alias", "Demo"}};
                             const nlohmann::json sender = {{"address", "courier@partner.example"}, {"alias", "Courier"}};
                             for (long i = 0; i < count; ++i) {
                                 const std::string n = std::to_string(i);
                                 std::string session = "delivered-" + n;
                                 std::string subject = "Delivered " + n;
                                 if (!title.empty()) {
                                     subject = count == 1 ? title : title + " " + n;
                                     session = "delivered-" + subject;
                                 }
                                 if (i < replies && static_cast<size_t>(i) < oldest.size()) {
                                     session = oldest[static_cast<size_t>(i)].second;
                                     const std::string& was = latest[session].second;
                                     subject = was.rfind("Re: ", 0) == 0 ? was : "Re: " + was;
                                     replied.push_back(session);
                                 }
                                 nlohmann::json mail = {{"subject", subject},
                                                        {"from", sender},
                                                        {"to", nlohmann::json::array({self})},
                                                        {"cc", nlohmann::json::array()},
                                                        {"date", newest + (i + 1) * int64_t{1000}},
                                                        {"read", false},
                                                        {"summary", subject},
                                                        {"sessionId", session},
                                                        {"priority", 3}};
                                 if (html.empty()) mail["bodyPlain"] = subject;
                                 else mail["bodyHTML"] = html;
                                 d.mailbox.file(d.items, account, folderId, std::move(mail));
                             }
                             queueFolderChange(d, account, folderId);
                             return nlohmann::json{{"filed", count}, {"replied", std::move(replied)}};
                         });
                         return Reply::json(answer);
                     }});
    router.add(Route{.name = "test_answer_invitation",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/answer_invitation",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const std::string account = request.request.param("account").value_or("");
                         const std::string item = request.request.param("item").value_or("");
                         const std::string status = request.request.param("status").value_or("");
                         if (account.empty() || item.empty() || status.empty()) {
                             return Reply::result(400, "account, item or status missing");
                         }
                         return state.with([&](StateData& d) {
                             const std::string sentFolder = d.mailbox.sentFolder(account);
                             if (sentFolder.empty()) return Reply::result(400, "the account has no sent folder");
                             auto sent = d.calendarChanges.answerElsewhere(d.calendars, d.items, account, item, status);
                             if (!sent) return Reply::result(404, "no such invitation");
                             for (auto& [address, mail] : d.calendarChanges.takeMails()) {
                                 d.mailbox.file(d.items, address, MailboxSeed::kInboxId, std::move(mail));
                             }
                             const std::string id = d.mailbox.file(d.items, account, sentFolder, std::move(*sent));
                             queueFolderChange(d, account, sentFolder);
                             return Reply::json(nlohmann::json{{"mailId", id}});
                         });
                     }});
    router.add(Route{.name = "test_drive_uploads",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/drive_uploads",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest&, ServiceState& state) {
                         nlohmann::json answer = state.with([&](const StateData& d) {
                             nlohmann::json uploads = nlohmann::json::array();
                             for (const auto& [id, upload] : d.drive.uploads) {
                                 const auto received = static_cast<int64_t>(upload.received.size());
                                 uploads.push_back({{"id", id},
                                                    {"size", upload.size},
                                                    {"received", received},
                                                    {"sha256", received == upload.size ? sha256Hex(upload.received)
                                                                                       : std::string()}});
                             }
                             return nlohmann::json{{"uploads", std::move(uploads)}};
                         });
                         return Reply::json(answer);
                     }});
}

}  // namespace quenrak::testservice
