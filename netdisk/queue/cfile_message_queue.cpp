#include "netdisk/queue/cfile_message_queue.h"

namespace wan {

void InstallDriveQueueRegistries() {
    AssertDriveQueueOnMain();
    MessageQueueFactory<CFileSyncData>::setInstance(std::make_shared<MessageQueueFactory<CFileSyncData>>());
    MessageQueueFactory<CFileNotifyData>::setInstance(std::make_shared<MessageQueueFactory<CFileNotifyData>>());
    MessageQueueFactory<CFileFolderData>::setInstance(std::make_shared<MessageQueueFactory<CFileFolderData>>());
    MessageQueueFactory<CFileReorderData>::setInstance(std::make_shared<MessageQueueFactory<CFileReorderData>>());
}

}  // namespace wan
