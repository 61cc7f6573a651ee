// Adding, changing and deleting contacts: each change is written locally in
// one transaction first (so the live lists change at once), then sent by a
// queued `UpdateContactTask`, which the offline task store keeps until the
// service has answered it.
#include <utility>

#include "account.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "driver/util/pinyin.h"
#include "src/contact/item/contact_name_forms.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/task/update_contact_task.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

// Matched exactly, case included, against the folder names read in `addContact2DefaultFolderEx`.
// An account with no folder of this name gets a failure there, and no folder is made for it.
constexpr const char* kDefaultContactFolder = "ungrouped";

// A change's success that first tells the folder's watchers.
ContactModule::Success folderNoticeThen(const std::shared_ptr<Folder>& folder, ContactModule::Success success) {
    // The closure holds the folder, so the notice can still be posted when the service answers
    // long after the call returned. Watchers are addressed by the folder id read as a decimal
    // number: "42" posts 42, and an id that does not begin with a number posts 0. A null folder
    // only drops the notice; `success` still runs.
    return [folder, success = std::move(success)] {
        if (folder) PostNotification(std::strtoll(folder->folderID().c_str(), nullptr, 10));
        if (success) success();
    };
}

// Code 1 marks a change given up before its local write was queued. A write that was tried but not
// committed is reported with -1 by `changeCommitted`, so a caller can tell the two apart.
ErrorPtr changeError(const std::string& message = "") { return std::make_shared<Error>(1, message, false); }

// Calls back on the current thread, before the calling method returns. A caller of the methods
// below must therefore be ready for `failure` to run before it has received the null handle.
void failNow(const ContactModule::Failure& failure, const std::string& message = "") {
    if (failure) failure(changeError(message));
}

// False when a field could not be written.
bool writeContactFields(const std::shared_ptr<gem::ReadWriteConnection>& c, const std::shared_ptr<gem::Context>& db,
                        const std::shared_ptr<MutableContact>& contact, const ContactModule::Fields& fields) {
    bool written = true;
    for (const auto& field : fields) {
        if (!field) continue;
        // The owner's row id is copied into the field, so the contact must have its rid by now:
        // `addContactEx` gives it before taking its copy, and `updateContactEx` works on a row
        // that was looked up by it.
        field->setBelongToRID(contact->rid());
        // Only a field without a row id gets a new one. A field that was stored before keeps its
        // rid, so an update that deletes and reinserts the fields brings it back under the same
        // id.
        if (field->rid() == 0) field->addToContext(db);
        // The insert stands left of `&&` so that it runs even after an earlier field failed; the
        // other way round, the first failure would skip the rest. One failure still makes the
        // result false, and the callers then roll the whole transaction back.
        written = field->insertObject(c) && written;
    }
    return written;
}

// The database queue and the upload work on copies of what the caller
// handed in: the caller may change its row again (the next save) while
// they run, and a write resets the pending values of the row it writes.
ContactModule::Fields copiesOf(const ContactModule::Fields& fields) {
    ContactModule::Fields copies;
    copies.reserve(fields.size());
    // A null entry stays null rather than being dropped, so copies and originals keep the same
    // positions. The loops that write or delete fields skip nulls.
    for (const auto& field : fields) copies.push_back(field ? field->mutableCopy() : nullptr);
    return copies;
}

// Sets on `to` each column `from` has changed.
void copyChangedColumns(const MutableContact& from, MutableContact& to) {
    // The bit decides, not the value, so a column changed to an empty string is copied as well. A
    // column without its bit keeps what `to` holds: if `from` changed only the email, a remark
    // written by an earlier save survives. A new column of the contact needs a line here, or an
    // edit of it is lost whenever a stored row is found.
    const uint64_t bits = from.changeBits();
    if (bits & MutableContact::kItemIDBit) to.setItemID(from.itemID());
    if (bits & MutableContact::kAvatarIDBit) to.setAvatarID(from.avatarID());
    if (bits & MutableContact::kNameBit) to.setName(from.name());
    if (bits & MutableContact::kFirstNameBit) to.setFirstName(from.firstName());
    if (bits & MutableContact::kMiddleNameBit) to.setMiddleName(from.middleName());
    if (bits & MutableContact::kLastNameBit) to.setLastName(from.lastName());
    if (bits & MutableContact::kDisplayNameBit) to.setDisplayName(from.displayName());
    if (bits & MutableContact::kEmailBit) to.setEmail(from.email());
    if (bits & MutableContact::kMobileBit) to.setMobile(from.mobile());
    if (bits & MutableContact::kPinYinNameBit) to.setPinYinName(from.pinYinName());
    if (bits & MutableContact::kJianPinNameBit) to.setJianPinName(from.jianPinName());
    if (bits & MutableContact::kGroupNameBit) to.setGroupName(from.groupName());
    if (bits & MutableContact::kRemarkBit) to.setRemark(from.remark());
    if (bits & MutableContact::kPhoneExtBit) to.setPhoneExt(from.phoneExt());
    if (bits & MutableContact::kDepartmentIdBit) to.setDepartmentId(from.departmentId());
    if (bits & MutableContact::kDepartmentNameBit) to.setDepartmentName(from.departmentName());
    if (bits & MutableContact::kTypeBit) to.setType(from.type());
    if (bits & MutableContact::kAliasesBit) to.setAliases(from.aliases());
    if (bits & MutableContact::kFolderRIDBit) to.setFolderRID(from.folderRID());
    if (bits & MutableContact::kPopAccountsBit) to.setPopAccounts(from.popAccounts());
    if (bits & MutableContact::kSmtpAccountsBit) to.setSmtpAccounts(from.smtpAccounts());
}

// A write whose commit failed ends the change with that failure; the
// upload is not queued for a change that was never made.
bool changeCommitted(const gem::TransactionResult& result, const ContactModule::Failure& failure) {
    if (result.committed()) return true;
    if (failure) failure(std::make_shared<Error>(-1, result.message, false));
    return false;
}

}  // namespace

// Last step of each change, called from the completions below once the local write is committed.
// `folder` and `contact` must be set; the public methods check both before they queue anything.
// The result is false only for a resend that was not queued.
bool ContactModule::queueUpdateTask(int32_t action, const std::shared_ptr<MutableContact>& contact,
                                    const Fields& fields, const std::shared_ptr<Folder>& folder,
                                    const std::shared_ptr<Account>& account, Success success, Failure failure,
                                    const std::shared_ptr<CancelItems>& handle, bool resend) {
    auto task = std::make_shared<UpdateContactTask>(context_, account);
    task->contact = contact;
    task->extendList.assign(fields.begin(), fields.end());
    task->folderId = folder->folderID();
    task->type = folder->type();
    task->action = action;
    task->successCallback = std::move(success);
    task->failureCallback = std::move(failure);
    task->resend = resend;
    if (resend) {
        // A resend goes in only if `QueueIfIdle` accepts it. On refusal the handle is left without
        // the task and the callbacks moved into it are not called here, so the false result is all
        // the caller gets.
        if (!UpdateContactTask::QueueIfIdle(task)) return false;
        if (handle) handle->Add(task);
        return true;
    }
    // Added before the task is queued, so that the handle already knows the task when it can start
    // to run.
    if (handle) handle->Add(task);
    UpdateContactTask::Queue(task);
    return true;
}

// Returns a token whose lifetime is the hold. The pointer inside is null, so testing it as a bool
// gives false, but `shared_ptr` still runs the deleter when the last copy goes. Whoever needs the
// hold just keeps a copy, and no path has to release it by hand.
std::shared_ptr<void> ContactModule::holdDefaultFolderAdd(const std::string& account, const std::string& email) {
    const auto key = std::make_pair(account, email);
    {
        std::lock_guard<std::mutex> lock(addsLock_);
        defaultFolderAdds_.insert(key);
    }
    // Weak, because the token travels inside queued callbacks and must not keep the module alive.
    // If the module is gone, its set is gone too and there is nothing to erase.
    std::weak_ptr<ContactModule> weak = weak_from_this();
    return std::shared_ptr<void>(nullptr, [weak, key](void*) {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard<std::mutex> lock(self->addsLock_);
        auto it = self->defaultFolderAdds_.find(key);
        // Erasing by iterator removes a single entry, where erasing by key would remove all equal
        // ones.
        if (it != self->defaultFolderAdds_.end()) self->defaultFolderAdds_.erase(it);
    });
}

// The address is looked up as given, with no change of case, so it must be spelled as in the
// contact being added.
bool ContactModule::isDefaultFolderAddHeld(const std::string& account, const std::string& email) {
    std::lock_guard<std::mutex> lock(addsLock_);
    return defaultFolderAdds_.count({account, email}) != 0;
}

ContactModule::CancelPtr ContactModule::addContact2DefaultFolder(const std::shared_ptr<MutableContact>& contact,
                                                                const Fields& fields,
                                                                const std::shared_ptr<Account>& account,
                                                                Success success, Failure failure) {
    return addContact2DefaultFolderEx(contact, fields, account, nullptr, std::move(success), std::move(failure));
}

// Runs in two hops: a read job finds the folder and derives the name forms, then the main thread
// hands the finished copy to `addContactEx`. Since that method sets the folder and row id on the
// object it is given, here the copy receives them and the caller's row stays as it was. A null
// result means `failure` has already been called.
ContactModule::CancelPtr ContactModule::addContact2DefaultFolderEx(const std::shared_ptr<MutableContact>& caller,
                                                                  const Fields& fields,
                                                                  const std::shared_ptr<Account>& account,
                                                                  Success modifyFinished, Success success,
                                                                  Failure failure) {
    auto database = databaseOf(account);
    if (!account || !caller || !database) {
        failNow(failure);
        return nullptr;
    }
    // The steps below set the folder and name forms on another thread.
    auto contact = caller->mutableCopy();
    // The caller gets `handle`, which collects whatever the add is made of; `step` is the part
    // that the database job checks before it starts work.
    auto handle = std::make_shared<CancelItems>();
    auto step = std::make_shared<Cancelable>();
    handle->Add(step);
    // Held by the steps up to the local write, so that the address counts
    // as a contact until the table shows it (or the add has ended without).
    if (!contact->email().empty()) {
        // The hold lives as long as any copy of this closure. It passes through the read job, the
        // hop to the main thread, the write and its completion, so a missing folder, a cancel or a
        // rollback also releases it once the closures are dropped. The wrapper is set even when
        // the caller gave no `modifyFinished`, hence the test of `then`.
        modifyFinished = [held = holdDefaultFolderAdd(account->email(), contact->email()),
                          then = std::move(modifyFinished)] {
            if (then) then();
        };
    }
    std::weak_ptr<ContactModule> weak = weak_from_this();
    database->executeRead([weak, step, handle, contact, fields, account, modifyFinished, success,
                           failure](const std::shared_ptr<gem::ReadConnection>& c) {
        auto self = weak.lock();
        if (!self || step->isCancel()) return;
        std::shared_ptr<Folder> target;
        for (const auto& folder : GetFoldersWithType(c, 100)) {
            if (folder->name() == kDefaultContactFolder) {
                target = folder;
                break;
            }
        }
        if (!target) {
            LogWarning(kModule, "addContact2DefaultFolderEx", "", "folder is empty!");
            // Answered, so that a caller waiting for the add hears of it.
            postToMain([failure] { failNow(failure, "no default contact folder"); });
            return;
        }
        contact->setFolderRID(target->rid());
        const std::string pinyin = ContactPinyinOf(contact->name());
        contact->setPinYinName(pinyin);
        contact->setJianPinName(ContactJianpinOf(contact->name()));
        // A pinyin of "zhangsan" gives 'Z' and so the group "Z"; an empty one, or one starting
        // with a digit or a non-ASCII byte, falls under "#". The cast to unsigned char is needed
        // because `toupper` is undefined for negative values other than EOF, which a plain char
        // above 127 can be.
        const char first = pinyin.empty() ? '#' : static_cast<char>(std::toupper(static_cast<unsigned char>(pinyin[0])));
        contact->setGroupName(first >= 'A' && first <= 'Z' ? std::string(1, first) : std::string("#"));
        contact->setDisplayName(contact->name());
        postToMain([weak, handle, contact, fields, target, account, modifyFinished, success, failure] {
            auto self = weak.lock();
            // Checked again because the caller may have cancelled while this hop was waiting.
            // Nothing has been written at this point, so the add ends here without a trace or a
            // callback.
            if (!self || handle->isCancel()) return;
            if (auto inner = self->addContactEx(contact, fields, target, account, modifyFinished, success, failure)) {
                // The inner handle joins the one returned earlier, so a cancel by the caller also
                // covers the write and the upload. A null inner handle means `addContactEx` has
                // already reported the failure.
                handle->Add(inner);
            }
        });
    });
    return handle;
}

// `success` is passed on as it is, whereas `updateContact` and `deleteContact` wrap theirs in the
// folder notice.
ContactModule::CancelPtr ContactModule::addContact(const std::shared_ptr<MutableContact>& contact,
                                                  const Fields& fields, const std::shared_ptr<Folder>& folder,
                                                  const std::shared_ptr<Account>& account, Success success,
                                                  Failure failure) {
    return addContactEx(contact, fields, folder, account, nullptr, std::move(success), std::move(failure));
}

// Changes the caller's row: it gets the folder and, if it had none, a row id. The fields are only
// copied, so new ones keep rid 0 on the caller's side. `modifyFinished` follows the local commit,
// while `success` goes with the upload task.
ContactModule::CancelPtr ContactModule::addContactEx(const std::shared_ptr<MutableContact>& contact,
                                                    const Fields& fields, const std::shared_ptr<Folder>& folder,
                                                    const std::shared_ptr<Account>& account, Success modifyFinished,
                                                    Success success, Failure failure) {
    auto database = databaseOf(account);
    if (!account || !folder || !contact || !database) {
        failNow(failure);
        return nullptr;
    }
    contact->setFolderRID(folder->rid());
    // Given here rather than in the write, so that the row is known as
    // stored from this call on.
    if (contact->rid() == 0) contact->addToContext(database);
    // Copied only after the folder and row id are set, so the stored row and the caller's object
    // share one rid and a later update finds it.
    auto row = contact->mutableCopy();
    auto rowFields = copiesOf(fields);
    auto handle = std::make_shared<CancelItems>();
    auto step = std::make_shared<Cancelable>();
    handle->Add(step);
    std::weak_ptr<ContactModule> weak = weak_from_this();
    // A statement that fails rolls the change back: it is then not made
    // here and not sent (failure), rather than sent as if it were.
    database->executeWrite([weak, step, handle, database, contact = row, fields = rowFields, folder, account,
                            modifyFinished, success, failure](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                              bool& rollback, gem::TransactionCompletion& completion) {
        // Leaves without setting a completion, so a change cancelled before its write starts
        // stores nothing, sends nothing and calls nobody.
        if (step->isCancel()) return;
        bool stored = false;
        // A contact that already has an item id may be in the folder: if folder rid 3 holds item
        // "7", adding "7" again inserts neither row nor fields, yet the create is still queued. An
        // empty item id identifies nothing, so such a contact is inserted without the look-up.
        if (!contact->itemID().empty()) {
            auto query = Contact::queryWithCondition("folderRID = ? AND itemID = ?", c);
            if (query) {
                query->bind(folder->rid());
                query->bind(contact->itemID());
                stored = query->next();
            }
        }
        // The fields are tried only after the contact's own insert has succeeded.
        if (!stored && (!contact->insertObject(c) || !writeContactFields(c, database, contact, fields))) {
            rollback = true;
        }
        completion = [weak, handle, contact, fields, folder, account, modifyFinished, success,
                      failure](const gem::TransactionResult& result) {
            auto self = weak.lock();
            if (!self || !changeCommitted(result, failure)) return;
            // Queued before `modifyFinished` is posted, so the upload is already under way in the
            // queue when the caller hears of the local change.
            self->queueUpdateTask(UpdateContactTask::kCreate, contact, fields, folder, account, success, failure,
                                  handle);
            if (modifyFinished) postToMain(modifyFinished);
        };
    }, nullptr);
    return handle;
}

ContactModule::CancelPtr ContactModule::updateContact(const std::shared_ptr<MutableContact>& contact,
                                                     const Fields& fields, const std::shared_ptr<Folder>& folder,
                                                     const std::shared_ptr<Account>& account, Success success,
                                                     Failure failure) {
    return updateContactEx(contact, fields, folder, account, nullptr, folderNoticeThen(folder, std::move(success)),
                           std::move(failure));
}

// `fields` is the complete new list, not a set of edits: a stored field missing from it is
// deleted. The caller's row has its folder and display name set in place before it is copied.
ContactModule::CancelPtr ContactModule::updateContactEx(const std::shared_ptr<MutableContact>& contact,
                                                       const Fields& fields, const std::shared_ptr<Folder>& folder,
                                                       const std::shared_ptr<Account>& account,
                                                       Success modifyFinished, Success success, Failure failure) {
    auto database = databaseOf(account);
    if (!account || !folder || !contact || !database) {
        failNow(failure);
        return nullptr;
    }
    contact->setFolderRID(folder->rid());
    // A contact without a name is shown by its address.
    contact->setDisplayName(contact->name().empty() ? contact->email() : contact->name());
    auto row = contact->mutableCopy();
    auto rowFields = copiesOf(fields);
    auto handle = std::make_shared<CancelItems>();
    auto step = std::make_shared<Cancelable>();
    handle->Add(step);
    std::weak_ptr<ContactModule> weak = weak_from_this();
    database->executeWrite([weak, step, handle, database, row, fields = rowFields, folder, account, modifyFinished,
                            success, failure](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                              gem::TransactionCompletion& completion) {
        // The changes go over the row as stored now: the caller's row may
        // never have been written itself (an earlier save wrote a copy).
        std::shared_ptr<MutableContact> contact = row;
        // Read inside the write transaction, so it includes what earlier queued writes have
        // committed.
        auto stored = Contact::objectWithRID(row->rid(), c);
        // With no changed column the contact's row is left alone and only its fields are
        // rewritten. Otherwise the merged row is both stored and uploaded, so an email edit does
        // not send back an older remark.
        if (row->changeBits() != 0) {
            if (stored) {
                contact = stored->mutableCopy();
                copyChangedColumns(*row, *contact);
            }
            if (!contact->updateObject(c)) rollback = true;
        }
        // Delete and reinsert replace the whole list, and an empty list just clears it. Both share
        // the transaction, so a failed insert brings the old fields back. A failed delete skips
        // the inserts.
        if (!BadKeyValue::deleteWithCondition("belongToRID = ?", c,
                                              [&](gem::SQLQuery& q) { q.bind(contact->rid()); }) ||
            !writeContactFields(c, database, contact, fields)) {
            rollback = true;
        }
        const std::string email = contact->email();
        completion = [weak, step, handle, email, contact, fields, folder, account, modifyFinished, success,
                      failure](const gem::TransactionResult& result) {
            if (!changeCommitted(result, failure)) return;
            if (auto center = NotificationCenter::defaultCenter()) {
                // Posted once the commit is known and before the cancel check, because a cancelled
                // change has still altered the local rows and listeners need to hear of it.
                center->postNotification(ContactModule::kContactChanged,
                                         {{"data", json11::Json::array{json11::Json::object{{"email", email}}}}});
            }
            // A cancel before the write ended keeps the local change but sends nothing.
            auto self = weak.lock();
            // An edit of a contact whose create the service refused goes up as
            // that create: the task decides when it runs, once every earlier
            // upload of the row has been answered (one of them may make it).
            if (self && !step->isCancel()) {
                self->queueUpdateTask(UpdateContactTask::kUpdate, contact, fields, folder, account, success, failure,
                                      handle);
            }
            if (modifyFinished) postToMain(modifyFinished);
        };
    }, nullptr);
    return handle;
}

ContactModule::CancelPtr ContactModule::deleteContact(const std::shared_ptr<MutableContact>& contact,
                                                     const Fields& fields, const std::shared_ptr<Folder>& folder,
                                                     const std::shared_ptr<Account>& account, Success success,
                                                     Failure failure) {
    return deleteContactEx(contact, fields, folder, account, nullptr, folderNoticeThen(folder, std::move(success)),
                           std::move(failure));
}

// The caller's objects are not changed. `fields` serves both the local delete and the upload, so
// it should hold the contact's fields as the caller knows them.
ContactModule::CancelPtr ContactModule::deleteContactEx(const std::shared_ptr<MutableContact>& contact,
                                                       const Fields& fields, const std::shared_ptr<Folder>& folder,
                                                       const std::shared_ptr<Account>& account,
                                                       Success modifyFinished, Success success, Failure failure) {
    auto database = databaseOf(account);
    if (!account || !folder || !contact || !database) {
        failNow(failure);
        return nullptr;
    }
    auto handle = std::make_shared<CancelItems>();
    auto step = std::make_shared<Cancelable>();
    handle->Add(step);
    std::weak_ptr<ContactModule> weak = weak_from_this();
    // The copies are made while the lambda is built, on the calling thread, so the caller may
    // alter or drop its objects as soon as this returns.
    database->executeWrite([weak, step, handle, contact = contact->mutableCopy(), fields = copiesOf(fields), folder,
                            account, modifyFinished, success,
                            failure](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                     gem::TransactionCompletion& completion) {
        bool written = true;
        // By rid: the caller's row may never have been written itself.
        if (contact->rid() != 0) {
            written = Contact::deleteWithCondition("rid = ?", c, [&](gem::SQLQuery& q) { q.bind(contact->rid()); });
        }
        // As in `writeContactFields`, the statement comes before `&& written` so that it runs
        // whatever happened earlier.
        written = BadKeyValue::deleteWithCondition("belongToRID = ?", c,
                                                   [&](gem::SQLQuery& q) { q.bind(contact->rid()); }) &&
                  written;
        for (const auto& field : fields) {
            // A field with no row id or no context was not stored and has no row to remove. The
            // others are deleted by their own rid, which also reaches one whose `belongToRID`
            // differs from this contact's.
            if (!field || field->rid() == 0 || !field->context()) continue;
            written = BadKeyValue::deleteWithCondition("rid = ?", c, [&](gem::SQLQuery& q) { q.bind(field->rid()); }) &&
                      written;
        }
        // One failed statement undoes them all, so a contact does not lose its fields while its
        // row stays, or the reverse.
        if (!written) rollback = true;
        completion = [weak, step, handle, contact, fields, folder, account, modifyFinished, success,
                      failure](const gem::TransactionResult& result) {
            if (!changeCommitted(result, failure)) return;
            // A cancel before the write ended keeps the local change but sends nothing.
            auto self = weak.lock();
            if (self && !step->isCancel()) {
                // The task works from the copies, which still hold the item id and fields although
                // the local rows are gone.
                self->queueUpdateTask(UpdateContactTask::kDelete, contact, fields, folder, account, success, failure,
                                      handle);
            }
            if (modifyFinished) postToMain(modifyFinished);
        };
    }, nullptr);
    return handle;
}

}  // namespace wan
