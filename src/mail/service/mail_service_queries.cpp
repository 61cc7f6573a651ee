// The mail service's read-only queries and its address-entry search.
#include <utility>

#include "driver/queue/cancel_items.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail/service/mail_service.h"
#include "src/mail/service/recipient.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr int32_t kQueriesOutboxType = 7;
constexpr int32_t kMailServiceQueriesUnreadFolderType = 11;

std::shared_ptr<zorvel_gen::ICancel> orEmptyHandle(std::shared_ptr<zorvel_gen::ICancel> handle) {
    return handle ? std::move(handle) : std::make_shared<CancelItems>();
}

}  // namespace

std::shared_ptr<zorvel_gen::RecipientModel> MailService::CreateRecipientSQLModelWithMail(
    const std::shared_ptr<zorvel_gen::MailItem>& mail, const std::shared_ptr<zorvel_gen::Recipient>& recipient) {
    auto bind = [mail, recipient](const std::shared_ptr<gem::SQLQuery>& query) {
        std::string id = mail ? mail->item_id() : std::string();
        if (recipient) id += "-" + recipient->email();
        query->bind(id);
    };
    return makeModel<Recipient, MailReceiver>(std::make_shared<Recipient::RecipientBuilder>(), "mailId = ?",
                                              "deliverStatus", -1, bind, nullptr);
}

std::shared_ptr<zorvel_gen::ICancel> MailService::searchExchanged(const std::string& email, ExchangedAnswer answer) {
    auto module = MailModuleApi::GetInstance();
    if (!module) {
        postToMain([answer] { answer(nullptr, {}); });
        return std::make_shared<CancelItems>();
    }
    std::weak_ptr<MailService> weak = weak_from_this();
    // A failed search, or a service gone meanwhile, answers an empty list:
    // every query ends exactly once, so a caller's pane never waits for an
    // answer that is not coming.
    return orEmptyHandle(module->searchMailsBetweenWith(
        email, account(), 0, kSearchLimit,
        [weak, answer](const std::string&, const MailRows& mails) {
            auto self = weak.lock();
            answer(self, self ? mails : MailRows{});
        },
        [answer](const std::string&, const ErrorPtr&) { answer(nullptr, {}); }));
}

std::shared_ptr<zorvel_gen::ICancel> MailService::QueryMailsWhereAttendeeIncludeEmail(
    const std::string& email, const std::shared_ptr<zorvel_gen::MailItemsCallback>& callback) {
    return searchExchanged(email, [callback](const std::shared_ptr<MailService>& self, const MailRows& mails) {
        if (!callback) return;
        callback->call(self ? self->makeItems(mails) : std::vector<std::shared_ptr<zorvel_gen::MailItem>>{});
    });
}

std::shared_ptr<zorvel_gen::ICancel> MailService::QueryMailAttachmentsWhereAttendeeIncludeEmail(
    const std::string& email, const std::shared_ptr<zorvel_gen::AttachmentItemsCallback>& callback) {
    return searchExchanged(email, [callback](const std::shared_ptr<MailService>& self, const MailRows& mails) {
        if (!callback) return;
        std::vector<std::shared_ptr<zorvel_gen::AttachmentItem>> all;
        for (const auto& row : mails) {
            if (!row || !self) continue;
            const auto items = self->makeItem(row)->attachments();
            for (int32_t i = 0; items && i < items->count(); ++i) {
                if (auto item = items->item(i)) all.push_back(item);
            }
        }
        callback->call(all);
    });
}

void MailService::QueryUnsavedDrafts(const std::shared_ptr<zorvel_gen::DraftsCallback>& callback) {
    auto answer = [callback](const std::vector<std::shared_ptr<zorvel_gen::MailDraft>>& drafts) {
        if (callback) callback->call(drafts);
    };
    auto module = MailModuleApi::GetInstance();
    if (!module) {
        postToMain([answer] { answer({}); });
        return;
    }
    auto user = user_;
    module->queryComposingMails(account(), true, [user, answer](const MailRows& mails) {
        std::vector<std::shared_ptr<zorvel_gen::MailDraft>> drafts;
        if (auto make = MailKitSeams::Get().draft) {
            for (const auto& mail : mails) {
                if (auto draft = make(user, mail)) drafts.push_back(draft);
            }
        }
        answer(drafts);
    });
}

void MailService::QuerySendFailureMails(const std::shared_ptr<zorvel_gen::MailItemsCallback>& callback) {
    if (!callback) return;
    auto cache = FolderCache::GetInstance(user_);
    auto outbox = cache ? cache->folderWithType(kQueriesOutboxType) : nullptr;
    auto db = database();
    if (!outbox || !db) {
        // Without an outbox nothing can have failed to send.
        postToMain([callback] { callback->call({}); });
        return;
    }
    const int64_t rid = outbox->folderRid();
    std::weak_ptr<MailService> weak = weak_from_this();
    db->executeRead([rid, weak, callback](const std::shared_ptr<gem::ReadConnection>& connection) {
        // A statement that cannot be prepared (a damaged database) reads
        // nothing; the caller still hears once.
        auto query = Mail::queryWithCondition("folderRID = ?", connection);
        if (query) query->bind(rid);
        auto rows = query ? Mail::objectsFromQuery(query) : MailRows{};
        postToMain([weak, callback, rows] {
            MailRows failed;
            for (const auto& row : rows) {
                if (row && row->itemID().empty() && row->sendErrorCode() > 0) failed.push_back(row);
            }
            auto self = weak.lock();
            callback->call(self ? self->makeItems(failed) : std::vector<std::shared_ptr<zorvel_gen::MailItem>>{});
        });
    });
}

void MailService::QueryEarliestMailInFolder(const std::shared_ptr<Folder>& folder,
                                            std::function<void(const std::shared_ptr<Mail>&)> done) {
    auto db = database();
    if (!db || !folder) {
        postToMain([done] {
            if (done) done(nullptr);
        });
        return;
    }
    const bool everyFolder = folder->type() == kMailServiceQueriesUnreadFolderType;
    const int64_t rid = static_cast<int64_t>(folder->rid());
    db->executeRead([everyFolder, rid, done](const std::shared_ptr<gem::ReadConnection>& connection) {
        std::shared_ptr<gem::SQLQuery> query;
        if (everyFolder) {
            query = Mail::queryWithCondition("isRead = ? ORDER BY sendDate ASC limit 1", connection);
            if (query) query->bind(int32_t{0});
        } else {
            query = Mail::queryWithCondition("folderRID = ? and isRead = ? ORDER BY sendDate ASC limit 1", connection);
            if (query) {
                query->bind(rid);
                query->bind(int32_t{0});
            }
        }
        std::shared_ptr<Mail> mail;
        if (query && query->next()) mail = Mail::objectFromQuery(query, 0, false);
        postToMain([done, mail] {
            if (done) done(mail);
        });
    });
}

std::shared_ptr<zorvel_gen::ICancel> MailService::SearchAddressEntries(
    const std::string& key, const AddressExcludeSet& exclude,
    const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) {
    // The mail root asks its next source only after this one answered, so
    // every path answers (an empty list when nothing could be searched).
    auto answer = [key, callback](const AddressEntryList& entries) {
        if (callback) callback->call(key, entries);
    };
    auto module = MailModuleApi::GetInstance();
    if (!module) {
        postToMain([answer] { answer({}); });
        return std::make_shared<CancelItems>();
    }
    std::weak_ptr<MailService> weak = weak_from_this();
    return orEmptyHandle(module->searchAttendees(
        key, account(), kSearchLimit,
        [weak, exclude, answer](const std::vector<std::shared_ptr<Attendee>>& attendees) {
            AddressEntryList entries;
            if (weak.lock()) {
                for (const auto& attendee : attendees) {
                    if (!attendee || exclude.count(attendee->email())) continue;
                    entries.push_back(std::make_shared<AddressEntry>(attendee->email(), attendee->name(), nullptr));
                }
            }
            answer(entries);
        },
        [answer](const ErrorPtr&) { answer({}); }));
}

}  // namespace wan
