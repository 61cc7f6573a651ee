// The module's changes of existing mails and conversations: read state,
// flags, tags, moves and deletes. Each writes the rows and rebuilds the
// touched conversations in one write job; the upload starts only once that
// job has committed, so the service never hears of a change the database
// does not hold.
#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "account.h"
#include "driver/task/am_task_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "mail_tag_relation.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/module_answer.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/session/session_manager.h"
#include "src/mail/tag/tag_util.h"
#include "src/mail/tag/tags_globle_cache.h"
#include "src/mail/task/batch_set_mail_read_task.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/mailbox/mailbox_data_source.h"
#include "src/mail_common/sync/update_items_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

using Connection = std::shared_ptr<gem::ReadWriteConnection>;

void rebuild(const Connection& c, const MailRows& mails, int32_t mask) {
    if (mails.empty()) return;
    zorvel::Singleton<SessionManager>::sharedInstance()->RebuildSessions(c, mails, mask);
}

// A mail given twice is changed once; null entries are dropped.
MailRows distinct(const MailRows& mails) {
    MailRows out;
    std::unordered_set<const Mail*> seen;
    for (const auto& mail : mails) {
        if (mail && seen.insert(mail.get()).second) out.push_back(mail);
    }
    return out;
}

// The mail's tag relations follow its `tags`: one row per value, and the
// local important tag beside the service's important mark. A flag change
// keeps that rule as well: every other writer of these rows (the mail and
// tag syncs, the tag operations) adds "11" with "6", and without it
// flagging a mail the service marked important would drop it from the
// important list.
bool rebuildTagRelations(const Connection& c, const Mail& mail) {
    const auto rid = static_cast<int64_t>(mail.rid());
    // The row's own rid, an integer of ours, goes into the text.
    if (!MailTagRelation::deleteWithCondition("mailRid = " + std::to_string(rid), c)) return false;
    std::string values;
    bool ok = true;
    for (const auto& tag : mail.tags()) {
        values += tag + " ";
        ok = TagUtil::addTagToMail(c, rid, tag) && ok;
        if (tag == MailModule::kServerImportantTag) ok = TagUtil::addTagToMail(c, rid, MailModule::kImportantTag) && ok;
    }
    zorvel::Logger::debug(FormatText("--------- Rebuild Mail Tag with %s", values.c_str()));
    return ok;
}

// Runs `job` in one write transaction; after the commit runs `then` on
// "main". A job that could not commit fails the answer.
template <class Job, class Then>
void writeThen(const std::shared_ptr<gem::Context>& db, const std::shared_ptr<ModuleAnswer>& answer, Job job,
               Then then) {
    db->executeWrite(
        [job = std::move(job)](const Connection& c, bool& rollback, gem::TransactionCompletion&) {
            if (!job(c)) rollback = true;
        },
        [answer, then = std::move(then)](const gem::TransactionResult& result) {
            if (!result.committed()) {
                return answer->Fail(ModuleAnswer::kFailedCode, result.message.empty() ? "not stored" : result.message);
            }
            postToMain(then);
        });
}

}  // namespace

// ---- the local steps

bool MailModule::ApplyReadState(const Connection& c, const MailRows& mails, bool read, MailRows& changed) {
    for (const auto& mail : mails) {
        auto copy = mail->mutableCopy();
        if (copy->isRead() == read) continue;
        copy->setIsRead(read);
        if (!copy->updateObject(c)) return false;
        changed.push_back(copy);
    }
    rebuild(c, changed, SessionManager::kMaskRead);
    return true;
}

bool MailModule::ApplyMove(const Connection& c, const MailRows& mails, const std::shared_ptr<Folder>& target,
                           MailRows& moved) {
    // The drafts folder, once a moved mail is seen leaving it; each source
    // folder is looked at once. A set may mix folders (a conversation with a
    // saved draft among its mails), so the first mail alone does not tell.
    std::shared_ptr<Folder> drafts;
    std::unordered_set<uint64_t> looked;
    for (const auto& mail : mails) {
        auto copy = mail->mutableCopy();
        if (copy->folderRID() == target->rid()) continue;
        if (!drafts && looked.insert(copy->folderRID()).second) {
            auto source = copy->folder(c);
            if (source && source->type() == 3) drafts = source;
        }
        copy->setSourceFolderRID(copy->folderRID());
        copy->setFolder(target);
        if (!copy->updateObject(c)) return false;
        LogInfo(kModule, "moveMails", "", "mail(%s) move to folder(%s)", copy->itemID().c_str(), target->name().c_str());
        moved.push_back(copy);
    }
    rebuild(c, moved, SessionManager::kMaskAll);
    // Only the drafts folder keeps a stored mail count.
    if (drafts) MailUtil::updateFolderMailCount(c, drafts);
    return true;
}

// ---- read state, flags and tags

void MailModule::changeReadStatus(const MailRows& mails, bool read, const std::shared_ptr<Account>& account,
                                  MailSuccess success, MailFailure failure) {
    info("change read status called");
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    if (!db) return answer->Fail(kUnsupportedCode, "wrong param");
    auto changed = std::make_shared<MailRows>();
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    auto rows = distinct(mails);
    writeThen(
        db, answer,
        [rows, read, changed](const Connection& c) { return ApplyReadState(c, rows, read, *changed); },
        [weakSelf, answer, changed, account] {
            auto self = weakSelf.lock();
            if (!self) return answer->Fail(kUnsupportedCode, "module gone");
            if (auto source = MailboxDataSource::GetInstance(self->context_)) {
                source->UpdateMailboxUnreadCountSinceLastVisited(account->email());
            }
            if (changed->empty()) return answer->Succeed();
            auto agent = self->syncAgent(account, "changeReadStatus");
            if (!agent) return answer->Fail(kUnsupportedCode, "sync agent not found");
            agent->ChangeReadStatus(*changed, answer->successFunction(), answer->failureFunction());
        });
}

void MailModule::changeFlagStatus(const MailRows& mails, zorvel_gen::FlagType flag,
                                  const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) {
    info("change flag status called");
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    if (!db) return answer->Fail(kUnsupportedCode, "wrong param");
    auto changed = std::make_shared<MailRows>();
    // Mails that carried the other flag. A code-11 batch only adds tags on
    // the service, so one batch of the new tags would leave the old flag there
    // too: the old flag's tag goes in a stored batch of its own, queued with
    // the new flag's. Each survives a restart, the new flag goes out also
    // when the clear is refused, and as each touches only its own tag, the
    // service ends with the new flag in whichever order they run (a parked
    // batch may run after a later one).
    auto switched = std::make_shared<MailRows>();
    const auto wanted = static_cast<int32_t>(flag);
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    auto rows = distinct(mails);
    writeThen(
        db, answer,
        [rows, wanted, changed, switched](const Connection& c) {
            // Every given mail is written and sent, also one already flagged
            // as wanted: the service may not hold the flag yet.
            for (const auto& mail : rows) {
                auto copy = mail->mutableCopy();
                const int32_t current = MailUtil::flagTypeFromTags(copy->tags());
                if (wanted != 0 && current != 0 && current != wanted) switched->push_back(copy);
                if (current != wanted) {
                    copy->setTags(MailUtil::tagsWithFlagType(copy->tags(), wanted));
                    copy->setFlagType(wanted);
                }
                if (!rebuildTagRelations(c, *copy) || !copy->updateObject(c)) return false;
                changed->push_back(copy);
            }
            rebuild(c, *changed, SessionManager::kMaskFlags);
            return true;
        },
        [weakSelf, answer, changed, switched, account, wanted] {
            auto self = weakSelf.lock();
            if (!self) return answer->Fail(kUnsupportedCode, "module gone");
            if (changed->empty()) return answer->Succeed();
            auto agent = self->syncAgent(account, "changeFlagStatus");
            if (!agent) return answer->Fail(kUnsupportedCode, "sync agent not found");
            // The caller hears once, after both uploads: the first error, or success.
            auto join = ModuleJoin::Make(answer);
            if (!switched->empty()) {
                const std::string oldFlag =
                    wanted == MailUtil::kFlagRed ? MailUtil::kCompleteFlagTag : MailUtil::kRedFlagTag;
                auto [cleared, refused] = join->Part();
                agent->ClearFlagTags(*switched, {oldFlag}, cleared, refused);
            }
            auto [set, failed] = join->Part();
            agent->ChangeFlagStatus(*changed, wanted, set, failed);
            join->Seal();
        });
}

void MailModule::updateTagsOnMails(const MailRows& mails, const std::set<std::string>& tags, const Edit& edit,
                                   int32_t action, const std::shared_ptr<Account>& account, MailSuccess success,
                                   MailFailure failure) {
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    if (!db) return answer->Fail(kUnsupportedCode, "wrong param");
    auto rows = distinct(mails);
    // Nothing to change is answered at once, so that every call ends once.
    if (rows.empty()) return answer->Succeed();
    MailRows changed;
    changed.reserve(rows.size());
    // The caller waits for the local write (a read right after the call
    // sees the new tags); the write queue never waits on the caller. One
    // transaction: a row that cannot be written leaves every row as it was.
    const auto result = db->executeReadWriteAndWaitInTransaction([&](const Connection& c, bool& rollback) {
        for (const auto& mail : rows) {
            auto copy = mail->mutableCopy();
            edit(*copy);
            if (!copy->updateObject(c) || !rebuildTagRelations(c, *copy)) {
                rollback = true;
                return;
            }
            changed.push_back(copy);
        }
        rebuild(c, changed, SessionManager::kMaskFlags);
    });
    if (!result.committed()) {
        return answer->Fail(ModuleAnswer::kFailedCode, result.message.empty() ? "not stored" : result.message);
    }
    auto center = SDKRoot::GetTaskCenter();
    if (!center) return answer->Fail(kUnsupportedCode, "no task centre");
    // One task for all the mails: the batch sends exactly the given tags.
    auto handler = std::make_shared<MailUpdateHandler>(changed, action,
                                                       std::unordered_set<std::string>(tags.begin(), tags.end()));
    auto task = std::make_shared<UpdateItemsTask>(handler, context_, account);
    task->successCallback = answer->successFunction();
    task->failureCallback = answer->failureFunction();
    center->addTask(task, kTaskQueueId);
}

void MailModule::addTagsOnMails(const MailRows& mails, const std::set<std::string>& tags,
                                const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) {
    info("add tags on mail called");
    updateTagsOnMails(
        mails, tags,
        [tags](MutableMail& mail) {
            auto values = mail.tags();
            values.insert(tags.begin(), tags.end());
            mail.setTags(std::move(values));
        },
        kUpdateActionFlagSet, account, std::move(success), std::move(failure));
}

void MailModule::removeTagsOnMails(const MailRows& mails, const std::set<std::string>& tags,
                                   const std::shared_ptr<Account>& account, MailSuccess success,
                                   MailFailure failure) {
    info("remove tags on mail called");
    updateTagsOnMails(
        mails, tags,
        [tags](MutableMail& mail) {
            auto values = mail.tags();
            for (const auto& tag : tags) values.erase(tag);
            mail.setTags(std::move(values));
        },
        kUpdateActionFlagCleared, account, std::move(success), std::move(failure));
}

void MailModule::changeMailTags(const MailRows& mails, const std::set<std::string>& tags,
                                const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) {
    info("change mail tags called");
    // One answer for the whole call, after every mail, with the first error:
    // the caller's answer is delivered once, so answers per mail would report
    // the first mail's success while another one fails; an edit that changes
    // nothing, or a module gone meanwhile, is answered too rather than never.
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    if (!db) return answer->Fail(kUnsupportedCode, "wrong param");
    // The plan is made from the rows as stored now, not as the caller read
    // them: a user tag a mail gained since (a sync) would otherwise stay on
    // it although the user's set leaves it out.
    const auto rows = distinct(mails);
    MailRows stored(rows.size());
    const bool read = db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (size_t i = 0; i < rows.size(); ++i) stored[i] = Mail::objectWithRID(rows[i]->rid(), c);
    });
    if (!read) return answer->Fail(kUnsupportedCode, "no database");
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    auto join = ModuleJoin::Make(answer);
    // Which of a mail's values are user tags is what the account's tag list
    // holds.
    auto cache = TagsGlobleCache::GetInstance(context_, account);
    for (const auto& mail : stored) {
        if (!mail) {
            join->Part().second(std::make_shared<Error>(kUnsupportedCode, "mail not found", false));
            continue;
        }
        // (the mail's new full set, the user tags it loses)
        const auto split = cache ? cache->splitMailTags(mail, tags) : std::make_pair(tags, std::set<std::string>());
        const auto& add = split.first;
        const auto& remove = split.second;
        if (add.empty() && remove.empty()) continue;
        auto part = join->Part();
        auto partSuccess = part.first;
        auto partFailure = part.second;
        const uint64_t rid = mail->rid();
        // The add step re-reads the row (a removal has just rewritten it),
        // then adds the new set from "main".
        auto addStep = [weakSelf, db, rid, add, account, partSuccess, partFailure] {
            const bool queued = db->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
                auto current = Mail::objectWithRID(rid, c);
                postToMain([=] {
                    auto self = weakSelf.lock();
                    if (!self) return partFailure(std::make_shared<Error>(kUnsupportedCode, "module gone", false));
                    if (!current) {
                        return partFailure(std::make_shared<Error>(kUnsupportedCode, "mail not found", false));
                    }
                    self->addTagsOnMails({current}, add, account, partSuccess, partFailure);
                });
            });
            if (!queued) partFailure(std::make_shared<Error>(kUnsupportedCode, "no database", false));
        };
        if (remove.empty()) {
            addStep();
            continue;
        }
        // The removal's local write is done when this call returns.
        removeTagsOnMails(
            {mail}, remove, account,
            [weakSelf, add, addStep, partSuccess, partFailure] {
                if (weakSelf.expired()) {
                    return partFailure(std::make_shared<Error>(kUnsupportedCode, "module gone", false));
                }
                if (add.empty()) return partSuccess();
                addStep();
            },
            [weakSelf, add, addStep, partFailure](const ErrorPtr& error) {
                if (weakSelf.expired()) {
                    return partFailure(std::make_shared<Error>(kUnsupportedCode, "module gone", false));
                }
                // The new set is still added; only without one does the
                // removal's error reach the caller.
                if (add.empty()) return partFailure(error);
                addStep();
            });
    }
    join->Seal();
}

void MailModule::changeSessionTags(const std::shared_ptr<Session>& session, const std::set<std::string>& tags,
                                   const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) {
    // Answered once, also when the module is gone before the mails are read
    // (see changeMailTags).
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    if (!db || !session) return answer->Fail(kUnsupportedCode, "wrong param");
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    const std::string sessionId = session->sessionID();
    const bool queued = db->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
        auto mails = MailUtil::mailsInSession(c, sessionId);
        postToMain([=] {
            auto self = weakSelf.lock();
            if (!self) return answer->Fail(kUnsupportedCode, "module gone");
            self->changeMailTags(mails, tags, account, answer->successFunction(), answer->failureFunction());
        });
    });
    if (!queued) answer->Fail(kUnsupportedCode, "no database");
}

void MailModule::markAllMailInFolderAsRead(const std::shared_ptr<Account>& account,
                                           const std::shared_ptr<Folder>& folder, MailSuccess success,
                                           MailFailure failure) {
    info("markAllMailAsRead called folder id " + (folder ? folder->folderID() : std::string()));
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    if (!folder) return answer->Fail(kUnsupportedCode, "folder is not exist");
    auto agent = syncAgent(account, "markAllMailInFolderAsRead");
    if (!agent) return answer->Fail(kUnsupportedCode, "sync agent not found");
    if (!agent->BatchSetMailRead(folder, answer->successFunction(), answer->failureFunction())) {
        answer->Fail(kUnsupportedCode, "not supported");
    }
}

void MailModule::markAllMailWithTagAsRead(const std::shared_ptr<Account>& account, const std::string& tagValue,
                                          MailSuccess success, MailFailure failure) {
    info("markAllMailAsRead called tag value " + tagValue);
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto center = SDKRoot::GetTaskCenter();
    if (!account || !center) return answer->Fail(kUnsupportedCode, "wrong param");
    auto task = std::make_shared<BatchSetMailReadTask>(context_, account->email(), tagValue, true);
    task->successCallback = answer->successFunction();
    task->failureCallback = answer->failureFunction();
    center->addTask(task, kLongTaskQueueId);
}

// ---- moving and deleting

void MailModule::moveMails(const MailRows& mails, const std::shared_ptr<Folder>& folder,
                           const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) {
    info("move mails called");
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    if (!db) return answer->Fail(kUnsupportedCode, "wrong param");
    if (!folder) return answer->Fail(kUnsupportedCode, "folder is not exist");
    auto rows = distinct(mails);
    MailRows moved;
    const auto result = db->executeReadWriteAndWaitInTransaction(
        [&](const Connection& c, bool& rollback) { rollback = !ApplyMove(c, rows, folder, moved); });
    if (!result.committed()) return answer->Fail(kUnsupportedCode, result.message);
    if (moved.empty()) return answer->Succeed();
    auto agent = syncAgent(account, "moveMails");
    if (!agent) return answer->Fail(kUnsupportedCode, "sync agent not found");
    agent->MoveMails(moved, answer->successFunction(), answer->failureFunction());
}

void MailModule::deleteMails(const MailRows& mails, const std::shared_ptr<Account>& account, MailSuccess success,
                             MailFailure failure) {
    info("delete mails called");
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    if (!db) return answer->Fail(kUnsupportedCode, "wrong param");
    auto rows = distinct(mails);
    auto deleted = std::make_shared<MailRows>();
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    writeThen(
        db, answer,
        [rows, deleted](const Connection& c) {
            for (const auto& mail : rows) {
                LogInfo("Mail_Lifecycle", "Delete", "", "(itemid = %s, localid = %s, rid = %lld) from delete",
                        mail->itemID().c_str(), mail->localID().c_str(), static_cast<long long>(mail->rid()));
                if (!mail->deleteObject(c)) return false;
                deleted->push_back(mail);
            }
            rebuild(c, *deleted, SessionManager::kMaskAll);
            return true;
        },
        [weakSelf, answer, deleted, account] {
            auto self = weakSelf.lock();
            if (!self) return answer->Fail(kUnsupportedCode, "module gone");
            if (deleted->empty()) return answer->Succeed();
            auto agent = self->syncAgent(account, "deleteMails");
            if (!agent) return answer->Fail(kUnsupportedCode, "sync agent not found");
            agent->DeleteMails(*deleted, answer->successFunction(), answer->failureFunction());
        });
}

bool MailModule::localDeleteMails(const MailRows& mails, const std::shared_ptr<Account>& account) {
    info("local delete mails called");
    auto db = database(account);
    if (!db) return false;
    auto rows = distinct(mails);
    const auto result = db->executeReadWriteAndWaitInTransaction([&](const Connection& c, bool& rollback) {
        for (const auto& mail : rows) {
            LogInfo("Mail_Lifecycle", "Delete", "", "(itemid = %s, localid = %s, rid = %lld) from local delete",
                    mail->itemID().c_str(), mail->localID().c_str(), static_cast<long long>(mail->rid()));
            if (!mail->deleteObject(c)) {
                rollback = true;
                return;
            }
        }
        if (auto outbox = GetFolderWithType(c, 7)) MailUtil::updateFolderMailCount(c, outbox);
    });
    if (!result.committed()) {
        LogInfo("Mail_Lifecycle", "Delete", "", "local delete rolled back: %s", result.message.c_str());
        return false;
    }
    return true;
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::moveAllMails(const std::shared_ptr<Account>& account,
                                                              const std::shared_ptr<Folder>& source,
                                                              const std::shared_ptr<Folder>& target) {
    if (!source || !target || source->folderID() == target->folderID()) return nullptr;
    info(FormatText("move all mails from %s to %s", source->folderID().c_str(), target->folderID().c_str()));
    auto db = database(account);
    if (!db) return nullptr;
    auto handle = std::make_shared<CancelItems>();
    auto flag = std::make_shared<Cancelable>();
    handle->Add(flag);
    auto moved = std::make_shared<MailRows>();
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    db->executeWrite(
        [=](const Connection& c, bool& rollback, gem::TransactionCompletion&) {
            if (flag->isCancel() || weakSelf.expired()) return;
            for (const auto& mail : MailUtil::mailsInFolder(c, static_cast<int64_t>(source->rid()))) {
                auto copy = mail->mutableCopy();
                copy->setSourceFolderRID(source->rid());
                copy->setFolder(target);
                if (!copy->updateObject(c)) {
                    rollback = true;
                    return;
                }
                moved->push_back(copy);
            }
            rebuild(c, *moved, SessionManager::kMaskAll);
            if (source->type() == 3) MailUtil::updateFolderMailCount(c, source);
        },
        [=](const gem::TransactionResult& result) {
            if (!result.committed() || moved->empty()) return;
            // Once the local move has committed the handle stops nothing: a
            // cancel cannot put the rows back, and a move kept here that the
            // service never hears of would be lost. So the upload is not
            // added to the handle either.
            postToMain([=] {
                auto self = weakSelf.lock();
                if (!self) return;
                if (auto agent = self->syncAgent(account, "moveAllMails")) agent->MoveMails(*moved, nullptr, nullptr);
            });
        });
    return handle;
}

// ---- conversations

namespace {

MailRows mailsOfSessions(const std::shared_ptr<gem::Connection>& c, const SessionRows& sessions) {
    MailRows mails;
    for (const auto& session : sessions) {
        if (!session) continue;
        for (auto& mail : MailUtil::mailsInSession(c, session->sessionID())) mails.push_back(std::move(mail));
    }
    return mails;
}

}  // namespace

void MailModule::changeSessionReadStatus(const std::shared_ptr<Session>& session, bool read,
                                         const std::shared_ptr<Account>& account, MailSuccess success,
                                         MailFailure failure) {
    changeSessionsReadStatus({session}, read, account, std::move(success), std::move(failure));
}

void MailModule::changeSessionsReadStatus(const SessionRows& sessions, bool read,
                                          const std::shared_ptr<Account>& account, MailSuccess success,
                                          MailFailure failure) {
    info("change sessions read status called");
    withSessionMails(sessions, account, std::move(success), std::move(failure),
                     [read, account](MailModule& self, const MailRows& mails, MailSuccess ok, MailFailure fail) {
                         self.changeReadStatus(mails, read, account, std::move(ok), std::move(fail));
                     });
}

void MailModule::changeSessionFlagStatus(const std::shared_ptr<Session>& session, zorvel_gen::FlagType flag,
                                         const std::shared_ptr<Account>& account, MailSuccess success,
                                         MailFailure failure) {
    info("change session flag status called");
    changeSessionsFlagStatus({session}, flag, account, std::move(success), std::move(failure));
}

void MailModule::changeSessionsFlagStatus(const SessionRows& sessions, zorvel_gen::FlagType flag,
                                          const std::shared_ptr<Account>& account, MailSuccess success,
                                          MailFailure failure) {
    info("change sessions flag status called");
    withSessionMails(sessions, account, std::move(success), std::move(failure),
                     [flag, account](MailModule& self, const MailRows& mails, MailSuccess ok, MailFailure fail) {
                         self.changeFlagStatus(mails, flag, account, std::move(ok), std::move(fail));
                     });
}

void MailModule::withSessionMails(const SessionRows& sessions, const std::shared_ptr<Account>& account,
                                  MailSuccess success, MailFailure failure, const SessionMailsStep& step) {
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    if (!db) return answer->Fail(kUnsupportedCode, "wrong param");
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    // The mails are gathered on a read queue, beside other reads; the change
    // itself only posts its write job.
    const bool queued = db->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
        auto mails = mailsOfSessions(c, sessions);
        auto self = weakSelf.lock();
        if (!self) return answer->Fail(kUnsupportedCode, "module gone");
        step(*self, mails, answer->successFunction(), answer->failureFunction());
    });
    if (!queued) answer->Fail(kUnsupportedCode, "no database");
}

void MailModule::moveSessions(const SessionRows& sessions, const std::shared_ptr<Folder>& folder,
                              const std::shared_ptr<Account>& account, MailSuccess success, MailFailure failure) {
    info("move sessions called");
    auto db = database(account);
    if (!db) return ModuleAnswer::Make(std::move(success), std::move(failure))->Fail(kUnsupportedCode, "wrong param");
    MailRows mails;
    // On the write queue, so that the mails are read after every write
    // already queued (a sync that just filed new mails of the conversation).
    db->executeReadWriteAndWait([&](const Connection& c) {
        // A conversation's own replies stay in the sent folder.
        auto sent = GetFolderWithType(c, 4);
        for (auto& mail : mailsOfSessions(c, sessions)) {
            if (!sent || mail->folderRID() != sent->rid()) mails.push_back(std::move(mail));
        }
    });
    moveMails(mails, folder, account, std::move(success), std::move(failure));
}

void MailModule::deleteSessions(const SessionRows& sessions, const std::shared_ptr<Account>& account,
                                MailSuccess success, MailFailure failure) {
    info("delete sessions called");
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto db = database(account);
    if (!db) return answer->Fail(kUnsupportedCode, "wrong param");
    std::weak_ptr<MailModule> weakSelf = weak_from_this();
    const bool queued = db->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
        auto trash = GetFolderWithType(c, 5);
        if (!trash) return answer->Fail(kUnsupportedCode, "folder is not exist");
        MailRows toDelete;
        MailRows toMove;
        for (auto& mail : mailsOfSessions(c, sessions)) {
            const bool inTrash = mail->folderRID() == trash->rid();
            LogInfo(kModule, "deleteSessions", "", inTrash ? "mail(%s) in trash direct delete" : "mail(%s) move to trash",
                    mail->itemID().c_str());
            (inTrash ? toDelete : toMove).push_back(std::move(mail));
        }
        postToMain([=] {
            auto self = weakSelf.lock();
            if (!self) return answer->Fail(kUnsupportedCode, "module gone");
            // Both halves report to one answer: it goes after the second.
            auto join = ModuleJoin::Make(answer);
            if (!toDelete.empty()) {
                auto [ok, fail] = join->Part();
                self->deleteMails(toDelete, account, ok, fail);
            }
            if (!toMove.empty()) {
                auto [ok, fail] = join->Part();
                self->moveMails(toMove, trash, account, ok, fail);
            }
            join->Seal();
        });
    });
    if (!queued) answer->Fail(kUnsupportedCode, "no database");
}

void MailModule::setSessionsTop(const SessionRows& sessions, bool top, const std::shared_ptr<Account>& account) {
    auto db = database(account);
    if (!db) return;
    db->executeReadWriteAndWaitInTransaction([&](const Connection& c, bool& rollback) {
        for (const auto& session : sessions) {
            if (!session) continue;
            auto copy = session->mutableCopy();
            copy->setSortIndex(top ? 1 : 0);
            if (!copy->updateObject(c)) {
                rollback = true;
                return;
            }
        }
    });
}

}  // namespace wan
