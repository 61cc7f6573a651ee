#include "netdisk/queue/cfile_message_queue.h"

namespace wan {

void InstallDriveQueueRegistries() {
    CFileQueueRegistry<CFileSyncData>::install(std::make_shared<CFileQueueRegistry<CFileSyncData>>());
    CFileQueueRegistry<CFileNotifyData>::install(std::make_shared<CFileQueueRegistry<CFileNotifyData>>());
    CFileQueueRegistry<CFileFolderData>::install(std::make_shared<CFileQueueRegistry<CFileFolderData>>());
    CFileQueueRegistry<CFileReorderData>::install(std::make_shared<CFileQueueRegistry<CFileReorderData>>());
}

}  // namespace wan
