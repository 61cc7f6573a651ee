// The compose side's rows: a mail being written lives in the local
// composing folder (type 9) from its first moment, with its body row and
// attachment rows; these operations make, store and read them back.
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "attachment.h"
#include "attendee.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_util.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr int32_t kComposingType = 9;
constexpr const char* kComposingId = "localIDForMailInComposing";
constexpr const char* kComposingName = "localNameForMailInComposing";

}  // namespace

std::shared_ptr<Folder> MailModule::composingFolder(const std::shared_ptr<gem::Context>& db,
                                                    const std::shared_ptr<gem::ReadWriteConnection>& c) {
    if (auto folder = GetFolderWithType(c, kComposingType)) return folder;
    auto folder = std::make_shared<MutableFolder>(db);
    folder->setFolderID(kComposingId);
    folder->setName(kComposingName);
    folder->setType(kComposingType);
    folder->setAncestorType(kComposingType);
    folder->setPath(std::string(kComposingName) + "/");
    folder->setGroupType(0);
    folder->setIsLocalFolder(true);
    return folder->insertObject(c) ? folder : nullptr;
}

std::shared_ptr<MutableMail> MailModule::createMail(const std::shared_ptr<Account>& account) {
    info("create mail called");
    auto db = database(account);
    if (!db) return nullptr;
    auto mail = std::make_shared<MutableMail>(db);
    auto body = std::make_shared<MutableMailBody>(db);
    bool stored = false;
    const auto result = db->executeReadWriteAndWaitInTransaction([&](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                                     bool& rollback) {
        auto folder = composingFolder(db, c);
        if (!folder) {
            rollback = true;
            return;
        }
        mail->setFolder(folder);
        mail->setIsRead(true);
        mail->setReferType(0);
        mail->setSeparatedSend(false);
        auto sender = std::make_shared<MutableAttendee>(db);
        sender->setEmail(account->email());
        sender->setName(account->nickname());
        body->setBody("");
        body->setIsFullBody(true);
        body->setIsDelete(false);
        if (!body->insertObject(c)) {
            rollback = true;
            return;
        }
        mail->setMailBody(body);
        mail->setSender(sender);
        mail->setFrom(sender);
        mail->setLocalID(zorvel::StringUtils::generateUUID());
        mail->setPriority(3);
        stored = mail->insertObject(c);
        if (!stored) rollback = true;
    });
    if (!result.committed() || !stored) return nullptr;
    LogInfo(kModule, "createMail", "", "mail(rid=%lld, localId=%s) bodyRID(%lld)", static_cast<long long>(mail->rid()),
            mail->localID().c_str(), static_cast<long long>(mail->mailBodyRID()));
    return mail;
}

std::shared_ptr<MutableMail> MailModule::createMailWithBodyRid(const std::shared_ptr<Account>& account,
                                                               int32_t bodyRid) {
    auto mail = std::make_shared<MutableMail>(database(account));
    mail->setIsRead(true);
    mail->setReferType(0);
    mail->setSeparatedSend(false);
    mail->setLocalID(zorvel::StringUtils::generateUUID());
    mail->setPriority(3);
    mail->setMailBodyRID(static_cast<uint64_t>(bodyRid));
    return mail;
}

void MailModule::createOrUpdateMailBody(const std::string& text, bool fullBody, const std::shared_ptr<MutableMail>& mail,
                                        const std::shared_ptr<Account>& account) {
    info("createOrUpdateMailBody called");
    auto db = database(account);
    if (!db || !mail) return;
    db->executeReadWriteAndWaitInTransaction([&](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback) {
        if (auto stored = mail->mailBody(c)) {
            auto body = stored->mutableCopy();
            body->setBody(text);
            body->setIsFullBody(fullBody);
            if (!body->updateObject(c)) rollback = true;
            LogInfo(kModule, "createOrUpdateMailBody", "", "update body(%lld) for mail(%lld, %s, %s)",
                    static_cast<long long>(body->rid()), static_cast<long long>(mail->rid()), mail->itemID().c_str(),
                    mail->localID().c_str());
            return;
        }
        auto body = std::make_shared<MutableMailBody>(db);
        mail->setMailBody(body);
        body->setBody(text);
        body->setIsFullBody(fullBody);
        if (!body->insertObject(c)) rollback = true;
        LogInfo(kModule, "createOrUpdateMailBody", "", "create body(%lld) for mail(%lld, %s, %s)",
                static_cast<long long>(body->rid()), static_cast<long long>(mail->rid()), mail->itemID().c_str(),
                mail->localID().c_str());
    });
}

void MailModule::queryComposingMails(const std::shared_ptr<Account>& account, bool,
                                     std::function<void(const MailRows&)> done) {
    info("queryComposingMails called");
    auto db = database(account);
    // Every caller hears once, on "main": also without a database, and also
    // when it asked for the synchronous form, which is not offered.
    auto deliver = [done](MailRows mails) {
        if (done) postToMain([done, mails = std::move(mails)] { done(mails); });
    };
    if (!db) return deliver({});
    const bool queued = db->executeRead([deliver](const std::shared_ptr<gem::ReadConnection>& c) {
        MailRows mails;
        if (auto folder = GetFolderWithType(c, kComposingType)) {
            auto q = Mail::queryWithCondition("folderRID = ?", c);
            if (q) {
                q->bind(static_cast<int64_t>(folder->rid()));
                mails = Mail::objectsFromQuery(q);
            }
        }
        deliver(std::move(mails));
    });
    if (!queued) deliver({});
}

std::shared_ptr<MailBody> MailModule::readMailBody(const std::shared_ptr<Account>& account,
                                                   const std::shared_ptr<Mail>& mail) {
    auto db = database(account);
    if (!db || !mail) return nullptr;
    std::shared_ptr<MailBody> body;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto used = mail;
        if (used->mailBodyRID() == 0) used = MailUtil::mailWithItemId(c, mail->itemID());
        if (used) body = used->mailBody(c);
    });
    return body;
}

void MailModule::readAttachment(const std::shared_ptr<Account>& account, const std::string& mailId,
                                const std::string& contentId,
                                std::function<void(const std::vector<std::shared_ptr<Attachment>>&)> done) {
    auto db = database(account);
    auto deliver = [done](std::vector<std::shared_ptr<Attachment>> rows) {
        if (done) postToMain([done, rows = std::move(rows)] { done(rows); });
    };
    if (!db) return deliver({});
    // On the write queue, so that attachments added before are seen.
    db->executeWrite(
        [mailId, contentId, deliver](const std::shared_ptr<gem::ReadWriteConnection>& c, bool&,
                                     gem::TransactionCompletion&) {
            std::vector<std::shared_ptr<Attachment>> rows;
            if (auto mail = MailUtil::mailWithItemId(c, mailId)) {
                auto q = Attachment::queryWithCondition("parentRID = ? and contentID = ?", c);
                if (q) {
                    q->bind(static_cast<int64_t>(mail->rid()));
                    q->bind(contentId);
                    rows = Attachment::objectsFromQuery(q);
                }
            }
            deliver(std::move(rows));
        },
        [](const gem::TransactionResult&) {});
}

void MailModule::addAttachments(const std::vector<std::shared_ptr<Attachment>>& attachments,
                                const std::shared_ptr<MutableMail>& mail, const std::shared_ptr<Account>& account) {
    info("addAttachments called");
    auto db = database(account);
    if (!db || !mail) return;
    // Written from a copy: the caller's mail stays its own thread's, which
    // may read or edit it while the write runs.
    std::shared_ptr<MutableMail> written = mail->mutableCopy();
    db->executeReadWriteInTransaction([db, attachments, mail = written](
                                          const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback) {
        const auto parent = static_cast<int64_t>(mail->rid());
        for (const auto& old : AttachmentEntity::attachmentsInParentOnConnection(parent, c, 0)) {
            if (!old->deleteObject(c)) rollback = true;
        }
        for (const auto& attachment : attachments) {
            if (!attachment) continue;
            auto copy = attachment->mutableCopy();
            copy->setParentType(0);
            copy->setParentRID(parent);
            if (copy->rid() == 0) copy->addToContext(db);
            if (!copy->insertObject(c)) rollback = true;
        }
        if (!mail->updateObject(c)) rollback = true;
    });
}

}  // namespace wan
