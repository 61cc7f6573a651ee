// Searching: the local keyword query, the server search through the
// account's sync agent, the paged conversation search, and the mails
// exchanged with one address.
#include <chrono>
#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "account.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "session.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/module_answer.h"
#include "src/mail/session/session_util.h"
#include "src/mail/tables/mail_search_extend.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// Sender-side attendee roles are 0 and 1, recipients 2 to 5.
constexpr const char* kSenderClause =
    " OR (rid in (select distinct(mailRid) from MailAttendeeRelation where email like ? AND type <= 1))";
constexpr const char* kRecipientClause =
    " OR (rid in (select distinct(mailRid) from MailAttendeeRelation where email like ? AND type > 1))";
// Mails the address sent that have a recipient, and mails the account sent
// with the address among the recipients; bound address, account, address.
// One statement with bound addresses rather than two queries first whose
// row ids are written into the text: the same rows in one read, and a
// statement that does not grow with the mails exchanged. A cancel during
// it drops the result on "main".
constexpr const char* kCorrespondentClause =
    " OR (rid in (select distinct(mailRid) from MailAttendeeRelation where type >= 2 and type <= 5 and mailRid in "
    "(select distinct(mailRid) from MailAttendeeRelation where type >= 0 and type <= 1 and email = ?)"
    " UNION select distinct(mailRid) from MailAttendeeRelation where type >= 2 and type <= 5 and mailRid in "
    "(select distinct(mailRid) from MailAttendeeRelation where type >= 0 and type <= 1 and email = ?)"
    " and email = ?))";
// Each LIKE clause holds exactly one placeholder. LocalSearchStatement counts these clauses, and
// SearchItems binds the same pattern that many times, so a second placeholder in one of them would
// upset the count.
constexpr const char* kSubjectClause = " OR subject like ? ";
// Body text lives in its own table, so the match is made there and carried back to the mail
// through mailBodyRID.
constexpr const char* kBodyClause = " OR mailBodyRID in (select distinct(rid) from MailBody where body like ?)";

// SQLite takes an OFFSET only after a LIMIT: an offset alone becomes
// "LIMIT -1 OFFSET n" (no limit).
std::string pageClause(int64_t limit, int64_t offset) {
    // With limit 20 and offset 40 the text is " LIMIT 20 OFFSET 40"; with limit 0 and offset 40 it
    // is " LIMIT -1 OFFSET 40"; with both 0 it stays empty and every row is returned. Negative
    // values count as 0.
    std::string text;
    if (limit > 0) {
        text += " LIMIT " + std::to_string(limit);
    } else if (offset > 0) {
        text += " LIMIT -1";
    }
    if (offset > 0) text += " OFFSET " + std::to_string(offset);
    return text;
}

}  // namespace

// Builds the text only; the caller binds the values. Scope 1 looks in the body, 2 in the subject,
// 3 at senders, 4 at recipients, and 0 in all four, which gives a likeCount of 4. Scope 5 selects
// the mails exchanged with one address. Other scopes add no clause and so match nothing. likeCount
// may be null when the caller does not need it.
std::string MailModule::LocalSearchStatement(int32_t scope, uint64_t folderRid, int32_t length, int32_t offset,
                                             int32_t* likeCount) {
    // The false term gives every clause something to follow, since each begins with OR. It also
    // makes a statement without clauses return no rows instead of the whole table.
    std::string sql = "select * from mail where (1!=1";
    int32_t likes = 0;
    if (scope == 0 || scope == 3) {
        sql += kSenderClause;
        ++likes;
    }
    if (scope == 0 || scope == 4) {
        sql += kRecipientClause;
        ++likes;
    }
    // Not counted in likes: its three placeholders take whole addresses, not a %keyword% pattern,
    // and SearchItems binds them separately.
    if (scope == 5) sql += kCorrespondentClause;
    if (scope == 0 || scope == 2) {
        sql += kSubjectClause;
        ++likes;
    }
    if (scope == 0 || scope == 1) {
        sql += kBodyClause;
        ++likes;
    }
    // The parenthesis must close before the folder filter. AND binds tighter than OR in SQL, so
    // without it the filter would restrict the last clause only.
    sql += ")";
    // The row id is a number and is written into the text, which leaves the placeholders to the
    // search terms alone. A rid of 0 stands for no folder filter.
    if (folderRid != 0) sql += "AND folderRID = " + std::to_string(folderRid);
    sql += " order by sendDate desc";
    sql += pageClause(length, offset);
    if (likeCount) *likeCount = likes;
    return sql;
}

// The local query. The read is queued on the context and the rows are posted to main, with the
// cancel flag looked at before the query and again just before the callback. A statement that
// cannot be prepared is answered like a search without matches, with an empty list.
std::shared_ptr<zorvel_gen::ICancel> MailModule::SearchItems(
    const std::shared_ptr<SearchParam>& param, const std::shared_ptr<gem::Context>& context,
    std::function<void(const MailRows&, const std::string&)> result) {
    auto cancel = std::make_shared<Cancelable>();
    if (!param || !context) return cancel;
    const auto address = param->extras.find("email");
    if (address == param->extras.end()) {
        // A request without the account's address is refused before any
        // query. This operation has no failure path, so the refusal is
        // logged and answered as an empty result, which ends the caller's
        // wait instead of leaving it without an answer.
        LogError(kModule, "SearchItems", "", "search %s has no \"email\"", param->keyword.c_str());
        postToMain([cancel, result, keyword = param->keyword] {
            if (!cancel->isCancel() && result) result({}, keyword);
        });
        return cancel;
    }
    const std::string email = address->second;
    const auto folderId = param->extras.count("folderID") ? param->extras.at("folderID") : std::string();
    // The queued read works on this copy, so a caller that changes the shared param after the call
    // does not alter a search already under way.
    const SearchParam p = *param;
    context->executeReadWithIdentifier("searchMailInDB", [=](const std::shared_ptr<gem::ReadConnection>& c) {
        if (cancel->isCancel()) {
            LogDebug(kModule, "SearchItems", "", "seach %s is canceled", p.keyword.c_str());
            return;
        }
        // An id for which no folder is found leads to rid 0, the same as an empty id, and the
        // search then covers all folders.
        auto folder = folderId.empty() ? nullptr : GetFolderWithFolderId(c, folderId);
        int32_t likes = 0;
        const auto sql = LocalSearchStatement(p.scope, folder ? folder->rid() : 0, p.length, p.offset, &likes);
        MailRows mails;
        if (auto q = gem::SQLQuery::prepare(c, sql, false)) {
            // The order follows the placeholders of kCorrespondentClause: the keyword, which is
            // the other party's address here, then the account's own address, then the keyword
            // again. Swapping them would turn the two directions of the correspondence around.
            if (p.scope == 5) {
                q->bind(p.keyword);
                q->bind(email);
                q->bind(p.keyword);
            }
            // Scope 0 binds the pattern four times and scopes 1 to 4 once. Scope 5 gives a count
            // of 0, so nothing is added to its three addresses.
            for (int32_t i = 0; i < likes; ++i) q->bind("%" + p.keyword + "%");
            mails = Mail::objectsFromQuery(q);
        }
        postToMain([cancel, result, mails, keyword = p.keyword] {
            if (!cancel->isCancel() && result) result(mails, keyword);
        });
    });
    return cancel;
}

namespace {

// Shared by the agent's server search and searchSessions. The "read" key is set only to ask for
// unread mails; otherwise it is left out, not set to true, which would be a different condition.
std::shared_ptr<MailSearchExtend> searchExtend(int32_t scope, const std::string& folderId, const std::string& tag,
                                               bool unreadOnly) {
    auto extend = std::make_shared<MailSearchExtend>(scope, folderId, tag);
    extend->setInt("returnStructure", 1);
    if (unreadOnly) extend->setBool("read", false);
    return extend;
}

}  // namespace

// Fills the shared agent seam. The installed function captures nothing, so it does not depend on
// the life of any module, and it looks up the account's database anew on each call.
void MailModule::InstallServerSearch() {
    // The agent's server search is the account's engine.
    QuenRakAgentSeams::shared().search = [](const std::shared_ptr<Account>& account, const std::string& keyword,
                                            const MailSearchOption& option, int64_t offset, int64_t length,
                                            MailSearchSuccess success, MailSearchFailure failure)
        -> std::shared_ptr<zorvel_gen::ICancel> {
        auto context = SDKContext::sharedInstance();
        auto db = context && account ? context->GetContext(account->email()) : nullptr;
        // The failure is posted to main, so the caller has its null handle back before it hears of
        // it. No handle means there is no request to cancel.
        if (!db) {
            if (failure) postToMain([failure, keyword] { failure(keyword, kUnsupportedCode, "no database"); });
            return nullptr;
        }
        auto param = std::make_shared<SearchParam>();
        param->keyword = keyword;
        param->mode = 2;
        param->offset = static_cast<int32_t>(offset);
        param->length = static_cast<int32_t>(length);
        param->scope = option.searchScope;
        param->extras = {{"email", account->email()}, {"folderID", option.folderId}};
        auto extend = searchExtend(option.searchScope, option.folderId, option.tagValue, option.unreadOnly);
        return MailSearchEngine::GetInstance(account->email(), db)
            ->SearchItems(param, extend, std::move(success), std::move(failure),
                          [](const std::shared_ptr<Mail>& a, const std::shared_ptr<Mail>& b) {
                              return a && b && a->itemID() == b->itemID() ? 0 : 1;
                          });
    };
}

// Runs the local query, the server search, or the first followed by the second, as type asks. Both
// parts share one cancel list, one flag and one failure answer, so the caller handles them as a
// single operation.
std::shared_ptr<zorvel_gen::ICancel> MailModule::searchMails(
    const std::string& keyword, int32_t scope, int32_t type,
    const std::unordered_map<std::string, std::string>& extraInfo, int64_t offset, int64_t length,
    const std::shared_ptr<Account>& account, MailsSuccess success, MailFailure failure) {
    info("search mails called");
    auto result = std::make_shared<CancelItems>();
    auto db = database(account);
    // Failures are reported once; results may come twice (local, server).
    auto failed = ModuleAnswer::Make(nullptr, std::move(failure));
    if (!db) {
        failed->Fail(kUnsupportedCode, "wrong param");
        return result;
    }
    auto find = [&](const char* key) {
        auto it = extraInfo.find(key);
        return it == extraInfo.end() ? std::string() : it->second;
    };
    MailSearchOption option;
    option.folderId = find("folderID");
    option.tagValue = find("tagValue");
    option.searchScope = scope;
    // Only the exact text "false" asks for unread mails. A missing key or any other value leaves
    // read and unread mails in.
    option.unreadOnly = extraInfo.count("isRead") && extraInfo.at("isRead") == "false";
    auto param = std::make_shared<SearchParam>();
    param->keyword = keyword;
    // Type 1 becomes mode 2, the server only; type 2 becomes mode 3, local rows first and then the
    // server; every other type becomes mode 1, local only.
    param->mode = (type == 1 || type == 2 ? type : 0) + 1;
    param->offset = static_cast<int32_t>(offset);
    param->length = static_cast<int32_t>(length);
    param->scope = scope;
    // SearchItems refuses a param without "email", so it is set here even though only scope 5 uses
    // the value in its query.
    param->extras = {{"email", account->email()}, {"folderID", option.folderId}};

    auto flag = std::make_shared<Cancelable>();
    result->Add(flag);
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    // Runs at once in mode 2, but in mode 3 only after the local rows were handed over. It
    // therefore holds the module weakly and looks up the agent when it runs; a module gone by then
    // ends in the same failure as a missing agent.
    auto server = [weakSelf, keyword, option, offset, length, result, flag, success, failed, account] {
        auto self = weakSelf.lock();
        auto agent = self ? self->syncAgent(account, "searchMails") : nullptr;
        if (!agent) return failed->Fail(kUnsupportedCode, "sync agent not found");
        auto handle = agent->SearchMails(
            keyword, option, offset, length,
            [flag, success](const MailRows& mails, const std::string&) {
                if (!flag->isCancel() && success) success(mails);
            },
            [flag, failed](const std::string&, int32_t code, const std::string& message) {
                // Code 0 ends a success; a negative one (the transport's) is
                // a failure too: dropped, the caller would never hear.
                if (code != 0 && !flag->isCancel()) failed->Fail(std::make_shared<Error>(code, message, true));
            });
        // In mode 3 the caller has long had the list when this handle arrives. Adding it to that
        // same list is what lets a later cancel reach the server request.
        if (handle) result->Add(handle);
    };
    // A server-only search answers the call's list, not the agent's handle
    // unchanged: the list also holds the flag that keeps a cancelled call's
    // functions quiet once the agent's request has ended.
    if (param->mode == 2) {
        server();
        return result;
    }
    const bool thenServer = param->mode == 3;
    // A cancel of the returned list reaches this step through flag: it holds back the local rows
    // and also keeps the server search from starting.
    SearchItems(param, db, [flag, success, server, thenServer](const MailRows& mails, const std::string&) {
        if (flag->isCancel()) return;
        if (success) success(mails);
        if (thenServer) server();
    });
    return result;
}

// Each page gives one call of sessions and one of mails, on main and in that order; done follows
// after the last page. A failure on a later page ends the search but does not take back the pages
// already delivered.
std::shared_ptr<zorvel_gen::ICancel> MailModule::searchSessions(const std::string& keyword, int32_t scope,
                                                                int32_t pageSize,
                                                                const std::shared_ptr<Account>& account,
                                                                std::function<void(const SessionRows&)> sessions,
                                                                std::function<void(const MailRows&)> mails,
                                                                MailFailure failure, MailSuccess done) {
    auto list = std::make_shared<CancelItems>();
    // The list's own flag, held by every step of the search: the list holds
    // its items weakly, and a page's request has ended (and left the list)
    // while its mails are grouped and handed over.
    auto stop = std::make_shared<Cancelable>();
    list->Add(stop);
    auto db = database(account);
    // Must be read before the next line moves failure away, after which the function no longer
    // tells whether the caller gave one.
    const bool toldOfFailures = static_cast<bool>(failure);
    auto answer = ModuleAnswer::Make(std::move(done), std::move(failure));
    if (!db) {
        answer->Fail(kUnsupportedCode, "wrong param");
        return list;
    }
    auto engine = MailSearchEngine::GetInstance(account->email(), db);
    auto extend = searchExtend(scope, std::string(), std::string(), false);
    std::weak_ptr<MailModule> weakSelf = weak_from_this();

    // One page after the other, as far as the service's own total: the
    // number of local mails says nothing of the server's matches (those past
    // it would never be asked for), and a large mailbox would send hundreds
    // of searches at once.
    struct Pager {
        std::function<void(int32_t offset)> next;
    };
    auto pager = std::make_shared<Pager>();
    // The function stored in the pager reaches its own pager through this weak pointer. A strong
    // one would make the pager own itself, and it would not be released.
    std::weak_ptr<Pager> weakPager = pager;
    // A module gone meanwhile ends the search with a failure, as every
    // module operation answers once.
    pager->next = [=](int32_t offset) {
        if (stop->isCancel()) return;
        if (weakSelf.expired()) return answer->Fail(kUnsupportedCode, "module gone");
        // Each page's closures hold the pager until the next page starts.
        auto self = weakPager.lock();
        SearchParam param;
        param.keyword = keyword;
        param.mode = 2;
        param.offset = offset;
        // Without a positive page size the length is 0 and only one request is made, because more
        // below is then false.
        param.length = pageSize > 0 ? pageSize : 0;
        param.scope = scope;
        auto handle = engine->SearchItemsFromServer(
            param, extend,
            [=](const MailRows& found, const std::string&, int32_t code, const std::string& message, int32_t total) {
                if (stop->isCancel()) return;
                if (code != 0) {
                    if (toldOfFailures) LogDebug(kModule, "searchSessions", "", "%s", message.c_str());
                    return answer->Fail(std::make_shared<Error>(code, message, true));
                }
                if (found.empty()) LogDebug(kModule, "searchSessions", "", "%s", "zero mail found! -_-");
                if (weakSelf.expired()) return answer->Fail(kUnsupportedCode, "module gone");
                const int32_t end = offset + param.length;
                // With 50 to a page and a total of 120, the requests start at 0, 50 and 100. Their
                // ends are 50, 100 and 150, and the last is not below 120, so the search finishes.
                // The count goes by offsets, so a page with fewer mails than asked for does not
                // end it early.
                const bool more = pageSize > 0 && end < total;
                db->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
                    if (stop->isCancel()) return;
                    std::shared_ptr<Folder> drafts = GetFolderWithType(c, 3);
                    std::shared_ptr<Folder> trash = GetFolderWithType(c, 5);
                    std::shared_ptr<Folder> sent = GetFolderWithType(c, 4);
                    // A folder that was not found matches no mail, so its mails are treated like
                    // those of an ordinary folder.
                    auto is = [](const std::shared_ptr<Folder>& f, uint64_t rid) { return f && f->rid() == rid; };
                    MailRows single;
                    std::vector<std::string> ids;
                    // Lives for one page only. A conversation with matches on two pages is handed
                    // over with each of them.
                    std::unordered_set<std::string> seen;
                    for (const auto& mail : found) {
                        const auto rid = mail->folderRID();
                        // Drafts, sent mails and mails of bizType 1 are handed over singly; the
                        // rest stand for their conversation, and mails in the trash are dropped.
                        // Two received mails of session A, one of B and a draft in A give the ids
                        // A, B and the draft as a single mail.
                        if (is(drafts, rid) || is(sent, rid) || mail->bizType() == 1) {
                            if (!is(trash, rid)) single.push_back(mail);
                        } else if (!is(trash, rid) && seen.insert(mail->sessionID()).second) {
                            ids.push_back(mail->sessionID());
                        }
                    }
                    SessionRows rows;
                    for (const auto& id : ids) {
                        auto row = SessionUtil::sessionWithSessionID(c, id);
                        // A conversation without a row, or with a bizType other than 0, is logged
                        // and left out. Its mails are not moved to the single ones, and the rest
                        // of the page goes on.
                        if (!row || row->bizType() != 0) {
                            LogError(kModule, "searchSessions", "", "%s can't find session", id.c_str());
                            continue;
                        }
                        rows.push_back(row);
                    }
                    postToMain([=] {
                        if (stop->isCancel()) return;
                        if (sessions) sessions(rows);
                        if (mails) mails(single);
                        // The next page is asked for only after this one was handed over, so one
                        // request runs at a time. next looks at the flag first, so a cancel made
                        // inside either callback stops the search before another request.
                        if (more && self) return self->next(end);
                        answer->Succeed();
                    });
                });
            });
        if (handle) list->Add(handle);
    };
    pager->next(0);
    return list;
}

// With a chat task maker and a reachable network the service is asked; otherwise the local tables
// answer. The two ways are alternatives: a service search that fails does not fall back to the
// local query.
std::shared_ptr<zorvel_gen::ICancel> MailModule::searchMailsBetweenWith(
    const std::string& address, const std::shared_ptr<Account>& account, int32_t offset, int32_t limit,
    std::function<void(const std::string&, const MailRows&)> success,
    std::function<void(const std::string&, const ErrorPtr&)> failure) {
    auto cancel = std::make_shared<Cancelable>();
    auto db = database(account);
    if (!db) {
        if (failure) {
            postToMain([failure, address] {
                failure(address, std::make_shared<Error>(kUnsupportedCode, "wrong param", false));
            });
        }
        return cancel;
    }
    auto reachability = PlatformImpHolder::sharedInstance()->network_reachability.load();
    auto makeChat = MailModuleSeams::Get().chatMailsTask;
    if (makeChat && reachability && reachability->isReachable()) {
        return searchChatPage(makeChat, address, account, offset, limit, std::move(success), std::move(failure));
    }
    const std::string email = account->email();
    // Taken before the read is queued, so the reported cost includes the wait for the connection
    // and for main, not the query alone.
    const auto start = std::chrono::steady_clock::now();
    const bool queued = db->executeReadWithIdentifier("betweenMails", [=](const std::shared_ptr<gem::ReadConnection>& c) {
        if (cancel->isCancel()) {
            LogDebug(kModule, "searchMailsBetweenWith", "", "seach %s is canceled", address.c_str());
            return;
        }
        // Selects the mails the address sent and those the account sent with the address among the
        // recipients, bound as address, account, address. UNION ALL may list a rid twice, but
        // inside "rid in" a repeated value still selects its mail once. The page clause has to
        // come last, after ORDER BY.
        const std::string condition =
            std::string("rid in (select mailRid from MailAttendeeRelation where type in (0, 1) and email = ?"
                        " union all select mailRid from MailAttendeeRelation where mailRid in (select mailRid from "
                        "MailAttendeeRelation where type in (0, 1) and email = ?) and type in (2, 3, 4, 5) and email = "
                        "?)  ORDER BY sendDate desc") +
            pageClause(limit, offset);
        MailRows mails;
        if (auto q = Mail::queryWithCondition(condition, c)) {
            q->bind(address);
            q->bind(email);
            q->bind(address);
            mails = Mail::objectsFromQuery(q);
        }
        postToMain([=] {
            if (cancel->isCancel()) {
                LogDebug(kModule, "searchMailsBetweenWith", "", "seach %s is canceled", address.c_str());
                return;
            }
            MailSearchEngine::ReportCost("SearchLocalMail", start);
            if (success) success(address, mails);
        });
    });
    // A read that was not queued will not reach the callback inside it, so the caller is answered
    // here.
    if (!queued && failure) {
        postToMain([failure, address] { failure(address, std::make_shared<Error>(kUnsupportedCode, "no database", false)); });
    }
    return cancel;
}

// The service side of searchMailsBetweenWith, which has already checked that make holds a
// function. Without a task or a task center it posts a failure and returns null; otherwise the
// handle of the running page task is returned.
std::shared_ptr<zorvel_gen::ICancel> MailModule::searchChatPage(
    const MailModuleSeams::ChatTaskMaker& make, const std::string& address, const std::shared_ptr<Account>& account,
    int32_t offset, int32_t limit, std::function<void(const std::string&, const MailRows&)> success,
    std::function<void(const std::string&, const ErrorPtr&)> failure) {
    auto page = make(context_, account, address, offset, limit);
    auto center = SDKRoot::GetTaskCenter();
    if (!page.task || !center) {
        if (failure) {
            postToMain([failure, address] {
                failure(address, std::make_shared<Error>(kUnsupportedCode, "not supported", false));
            });
        }
        return nullptr;
    }
    // A lost network ends the search at once rather than holding it.
    page.task->endOnNetworkError = true;
    // The page task answers with rows or an error only, so these wrappers add the address, by
    // which the caller can tell which search an answer belongs to.
    return runPageTask(
        page,
        [success, address](const MailRows& mails) {
            if (success) success(address, mails);
        },
        [failure, address](const ErrorPtr& error) {
            if (failure) failure(address, error);
        });
}

// Refuses every call through the failure path, whatever the arguments, and returns null because
// nothing was started.
std::shared_ptr<zorvel_gen::ICancel> MailModule::searchChatMails(const std::string&, const std::shared_ptr<Account>&,
                                                                 MailsSuccess, MailFailure failure) {
    ModuleAnswer::Make(nullptr, std::move(failure))->Fail(kUnsupportedCode, "not supported");
    return nullptr;
}

// Stores the name alone, as a new folder row of type 10. The write is queued and its outcome is
// not reported; without a database the call does nothing.
void MailModule::saveSearchCondition(const std::shared_ptr<Account>& account, const std::string& folderName) {
    auto db = database(account);
    if (!db) return;
    db->executeReadWrite([db, folderName](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto folder = std::make_shared<MutableFolder>(db);
        folder->setName(folderName);
        folder->setType(10);
        folder->insertObject(c);
    });
}

}  // namespace wan
