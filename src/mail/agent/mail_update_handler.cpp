/*
 * Writes a batch of locally changed mails into an items/update request and, for some actions,
 * brings the local rows in line with the answer. A run goes through onUpdateWillBegin, which finds
 * a move's destination, then getUpdateItems, which wraps each mail in a MailUpdateEntity that
 * writes its own JSON, then onUpdateComplete. The answer is matched to the mails by position
 * alone, so the order and length of mails must not change between building the items and
 * completing. Failures to apply the answer are left in completionError_ for the task to pick up.
 */
#include "src/mail/agent/mail_update_handler.h"

#include <utility>

#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"

namespace wan {

namespace {

constexpr const char* kMailUpdateHandlerModule = "MailService";
constexpr const char* kLifecycle = "Mail_Lifecycle";

// The set has no fixed order, so the same tags can come out in a different order from one call to
// the next.
std::vector<std::string> listOf(const std::unordered_set<std::string>& tags) {
    return std::vector<std::string>(tags.begin(), tags.end());
}

}  // namespace

// useTags stays false here, so a flag-set entity writes the mail's own current tags.
MailUpdateEntity::MailUpdateEntity(std::shared_ptr<Mail> mail, int32_t action) : mail(std::move(mail)), action(action) {}

// Sets useTags even for an empty set, which lets serialize tell "write exactly these tags,
// possibly none" from "write the mail's own tags".
MailUpdateEntity::MailUpdateEntity(std::shared_ptr<Mail> mail, int32_t action, std::unordered_set<std::string> tags)
    : mail(std::move(mail)), action(action), tags(std::move(tags)), useTags(true) {}

void MailUpdateEntity::serialize(const std::shared_ptr<ISerializer>& serializer) {
    // A null mail still produces an item, with an empty itemID, so the item keeps its place in the
    // batch.
    serializer->setString("itemID", mail ? mail->itemID() : std::string());
    serializer->setInt("action", action);
    // Without a folder the key is left out rather than written empty.
    if (action == kUpdateActionMove && folder) serializer->setString("folderId", folder->folderID());
    if (action == kUpdateActionRead) serializer->setBool("read", mail && mail->isRead());
    if (action == kUpdateActionFlagSet) {
        if (useTags) {
            serializer->setStringList("tags", listOf(tags));
        } else {
            std::vector<std::string> own;
            if (mail) own.assign(mail->tags().begin(), mail->tags().end());
            serializer->setStringList("tags", own);
        }
    }
    // Clearing flags names tags only when some were given; the mail's own tags are not used as a
    // fallback here.
    if (action == kUpdateActionFlagCleared && !tags.empty()) serializer->setStringList("tags", listOf(tags));
}

MailUpdateHandler::MailUpdateHandler(std::vector<std::shared_ptr<Mail>> mails, int32_t action)
    : mails(std::move(mails)), action(action) {}

MailUpdateHandler::MailUpdateHandler(std::vector<std::shared_ptr<Mail>> mails, int32_t action,
                                     std::unordered_set<std::string> tags)
    : mails(std::move(mails)), action(action), tagsToChange(std::move(tags)), useTagsToChange(true) {}

const std::string& MailUpdateHandler::getItemName() {
    // The interface returns a reference, so the name needs a string that outlives the call.
    static const std::string name = kItemName;
    return name;
}

// Gives one item per mail in the order of mails, null entries included; onUpdateComplete relies on
// answer i belonging to mails[i].
std::vector<std::shared_ptr<ISerializable>> MailUpdateHandler::getUpdateItems() {
    std::vector<std::shared_ptr<ISerializable>> items;
    items.reserve(mails.size());
    for (const auto& mail : mails) {
        if (action == kUpdateActionMove) {
            auto entity = std::make_shared<MailUpdateEntity>(mail, action);
            // targetFolder comes from onUpdateWillBegin; if that found no folder, the entity is
            // sent without a folderId.
            entity->folder = targetFolder;
            items.push_back(entity);
        } else if (action == kUpdateActionFlagCleared || (action == kUpdateActionFlagSet && useTagsToChange)) {
            // Clearing always carries tagsToChange, while setting does so only if the handler was
            // built with tags. With action 11 and no tags given, the branch below is taken and
            // each mail's own tags are sent.
            items.push_back(std::make_shared<MailUpdateEntity>(mail, action, tagsToChange));
        } else {
            items.push_back(std::make_shared<MailUpdateEntity>(mail, action));
        }
    }
    return items;
}

void MailUpdateHandler::onUpdateWillBegin(const std::shared_ptr<gem::Context>& context,
                                          const std::shared_ptr<Account>&) {
    if (action != kUpdateActionMove || mails.empty() || !mails.front() || !context) return;
    // The local move is written already: the first mail's folder is where
    // the whole batch goes.
    const auto first = mails.front();
    // The lambda uses this and fills targetFolder directly, so the read has to finish before this
    // call returns and getUpdateItems runs.
    context->executeReadAndWait([this, first](const std::shared_ptr<gem::ReadConnection>& c) {
        targetFolder = Folder::objectWithRID(first->folderRID(), c);
    });
}

void MailUpdateHandler::onUpdateComplete(const std::shared_ptr<gem::Context>& context,
                                         const std::shared_ptr<ItemsUpdateResponseV1>& response) {
    // Clears the error of an earlier run, so a repeated update is judged by its own answer.
    completionError_ = nullptr;
    // Actions 1, 2 and 4 go on to apply ids; read, flag and delete updates end here with no error.
    if (!reconciles()) return;
    const auto& answered = response ? response->data[kItemName].array_items() : json11::Json::array();
    // Every mail needs its new id; a partial answer would leave rows that
    // the service knows under other ids, so nothing is applied.
    bool complete = answered.size() == mails.size();
    for (size_t i = 0; complete && i < answered.size(); ++i) {
        // json11 gives an empty string for a missing or non-string itemId, so those count as
        // incomplete too, as does a null mail. The write loop can therefore use mails[i] without a
        // null check.
        complete = !answered[i]["itemId"].string_value().empty() && mails[i];
    }
    if (!complete) {
        LogError(kMailUpdateHandlerModule, "onUpdateComplete", "", "%s", kCountMismatch);
        completionError_ = std::make_shared<Error>(kAnswerNotAppliedCode, kCountMismatch, false);
        return;
    }
    if (!context) return;
    // Works only while a shared_ptr owns the handler; otherwise the lock below fails and no row is
    // touched.
    std::weak_ptr<MailUpdateHandler> weak = weak_from_this();
    // The lambda refers to the local answered, which is valid only because this call waits for the
    // job.
    auto result = context->executeReadWriteAndWait([weak, &answered](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto self = weak.lock();
        if (!self) return;
        // One query serves the whole loop, so it is reset before each new id is bound.
        auto query = Mail::queryWithCondition("itemID = ?", c);
        for (size_t i = 0; i < answered.size(); ++i) {
            const std::string newId = answered[i]["itemId"].string_value();
            const auto& mail = self->mails[i];
            query->reset();
            query->bind(newId);
            // If a row already carries the new id, giving that id to this mail as well would leave
            // two rows for one item, so the mail's row is deleted. Otherwise the row takes the new
            // id in place.
            if (query->next()) {
                LogInfo(kLifecycle, "Delete", "", "(itemid = %s, localid = %s, rid = %lld) from updateTask",
                        newId.c_str(), mail->localID().c_str(), static_cast<long long>(mail->rid()));
                mail->mutableCopy()->deleteObject(c);
            } else {
                LogInfo(kLifecycle, "Update", "",
                        "(itemid = %s, localid = %s, rid = %lld) change itemid(%s) from updateTask",
                        mail->itemID().c_str(), mail->localID().c_str(), static_cast<long long>(mail->rid()),
                        newId.c_str());
                auto copy = mail->mutableCopy();
                copy->setItemID(newId);
                copy->updateObject(c);
            }
        }
    });
    // A write that did not commit fails the task with the database's message, under the same code
    // as an incomplete answer.
    if (!result.committed()) {
        completionError_ = std::make_shared<Error>(kAnswerNotAppliedCode, result.message, false);
    }
}

json11::Json MailUpdateHandler::toJson() {
    json11::Json::array rows;
    // Null mails are stored as JSON null, so fromJson restores the same count and order.
    for (const auto& mail : mails) rows.push_back(mail ? mail->toJson() : json11::Json());
    return json11::Json::object{{"mails", rows}, {"action", action}, {"tagsToChange", listOf(tagsToChange)}};
}

void MailUpdateHandler::fromJson(const json11::Json& json) {
    mails.clear();
    for (const auto& row : json["mails"].array_items()) mails.push_back(row.is_null() ? nullptr : Mail::fromJson(row));
    action = json["action"].int_value();
    tagsToChange.clear();
    for (const auto& tag : json["tagsToChange"].array_items()) tagsToChange.insert(tag.string_value());
    useTagsToChange = false;
    // The folder is not stored in the JSON; onUpdateWillBegin reads it again before a restored
    // move is sent.
    targetFolder = nullptr;
}

void MailUpdateHandler::Install() {
    // A function-local static is initialised once even when threads race, so repeated calls do not
    // register the factory again.
    static const bool installed = [] {
        UpdateHandlerFactoryContainerData::sharedInstance().Register(
            kItemName, std::make_shared<UpdateHandlerFactory<MailUpdateHandler>>());
        return true;
    }();
    (void)installed;
}

}  // namespace wan
