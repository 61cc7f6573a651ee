/*
 * Connects the contact kit to the SDK. One part runs for the SDK root: it loads the contact module
 * and registers the factory for contact sync entities. The other runs per user: a contact service
 * is built, put in the user's pool, offered to mail search and made the user's worker on the sync
 * dispatcher, and release takes that worker off again.
 */
#include "src/contact/service/contact_service_factory.h"

#include "src/contact/module/contact_module.h"
#include "src/contact/service/contact_service.h"
#include "src/contact/sync/contact_sync_entity.h"
#include "src/contact/task/update_contact_task.h"
#include "account.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

// The process-wide root wins; the shared context's root is used only when there is none. Creating
// and releasing both come through here, so they choose the dispatcher by the same rule.
std::shared_ptr<SyncDispatcher> contactDispatcher() {
    if (auto root = SDKRoot::Process()) return SyncDispatcher::GetInstance(root.get());
    return SyncDispatcher::GetInstance(SDKContext::sharedInstance()->root());
}

}  // namespace

void ContactServiceFactory::LoadAccountIndependentService(SDKRoot* root) {
    ContactModule::Load(root);
    // One factory for the life of the process: the registry keeps the first.
    static auto* entities = new ContactSyncEntityFactory();
    ISyncEntityFactory::Register(ContactSyncEntity::kItemType, entities);
}

// A null user or one without a pool gets no service. The mail root is looked up in the same pool,
// so it has to be there before this call; otherwise the contacts are not added as an address
// search source.
void ContactServiceFactory::CreateService(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return;
    auto service = std::make_shared<ContactService>(SDKContext::sharedInstance(), user);
    user->pool()->Set(service);
    if (auto mailRoot = std::dynamic_pointer_cast<MailRoot>(user->pool()->Get(kUserSlotMailRoot))) {
        mailRoot->AddAddressEntrySearchSource(service);
    }
    if (auto sync = contactDispatcher()) sync->RegisterSyncWorker(SyncDispatcher::kWorkerContact, service);
    // Before the account's stored changes are reloaded onto it.
    if (user->account()) UpdateContactTask::MakeQueueSerial(user->account()->userID());
}

// The worker is found by its type and the user's email. The service itself is not removed from the
// pool here.
void ContactServiceFactory::ReleaseService(User& user) {
    if (auto sync = contactDispatcher()) sync->UnregisterSyncWorker(SyncDispatcher::kWorkerContact, user.email());
}

}  // namespace wan
