#include "bridge/mail_common/wan_folder_module.h"

#include <atomic>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/mail_common/wan_folder_module_support.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/zorvel_gen/folder_module.h"

using bridge::guarded;
using bridge::toStd;
using namespace bridge::folder_proxy;

std::shared_ptr<WANFolderModule> WANFolderModule::GetInstance() {
    auto core = guarded("FolderModule.GetInstance", [] { return wan::FolderModule::GetInstance(); });
    return core ? std::make_shared<WANFolderModule>(core) : nullptr;
}

QList<WANFolder> WANFolderModule::mailFolders(const WANAccount& account) {
    return guarded("FolderModule.mailFolders", [&] {
        auto found = bridge::need(core_)->mailFolders(account.toCore());
        return folders(std::vector<std::shared_ptr<wan::Folder>>(found.begin(), found.end()));
    });
}
