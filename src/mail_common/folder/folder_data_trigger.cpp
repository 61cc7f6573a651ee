/*
 * Collects handlers in a locked list and offers each triggered event to a copy of it.
 */
#include "src/mail_common/folder/folder_data_trigger.h"

namespace wan {

void FolderDataTrigger::AddHandler(const std::shared_ptr<FolderDataTriggerHandler>& handler) {
    if (!handler) return;
    std::lock_guard lock(mutex_);
    handlers_.push_back(handler);
}

void FolderDataTrigger::Trigger(const std::shared_ptr<gem::ReadWriteConnection>& connection, int32_t event) {
    std::vector<std::shared_ptr<FolderDataTriggerHandler>> handlers;
    {
        std::lock_guard lock(mutex_);
        // Copying lets a handler call AddHandler without deadlock; the newcomer first sees the
        // next event.
        handlers = handlers_;
    }
    for (const auto& handler : handlers) {
        if (handler->CanHandle(event)) handler->Handle(connection);
    }
}

std::shared_ptr<FolderDataTrigger> FolderDataTrigger::GetInstance(ObjectPool* pool) {
    if (!pool) return nullptr;
    // An empty slot or an object of another type gives null.
    return std::dynamic_pointer_cast<FolderDataTrigger>(pool->Get(kRootSlotFolderDataTrigger));
}

}  // namespace wan
