#include "bridge/mail/wan_mail_service.h"

#include <mutex>
#include <unordered_set>

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "folder.h"
#include "mail.h"
#include "mail_receiver.h"
#include "session.h"
#include "src/mail/item/conversation.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/service/recipient.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail/tag/tag_item.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"
#include "tag.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"

using bridge::toQString;
using bridge::toStd;

namespace {

// The class's first use: the view objects' names, once; the SDK
// configuration's switches, which the shell's own settings and crawl policy
// set again later.
void prepareMailKit() {
    static std::once_flag once;
    std::call_once(once, [] {
        WANFolderItem::registerListClass();
        WANMailItem::registerListClass();
        WANTagItem::registerListClass();
        WANConversation::registerListClass();
        auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
        config->setCalendarHelper(false);
        config->setCrawlResource(true);
        config->setCrawlBody(true);
    });
}

}  // namespace

void WANMailService::Install() {
    prepareMailKit();
    bridge::guardedVoid("Install", [] { zorvel_gen::MailService::Install(); });
}

std::shared_ptr<WANMailService> WANMailService::GetInstance(const WANUser& user) {
    prepareMailKit();
    auto core = std::dynamic_pointer_cast<wan::User>(user.toCore());
    if (!core) return nullptr;
    return fromCore(bridge::guarded("GetInstance", [&] { return zorvel_gen::MailService::GetInstance(core); }));
}

std::shared_ptr<WANMailGlobalService> WANMailService::GetGlobalService() {
    prepareMailKit();
    return WANMailGlobalService::fromCore(
        bridge::guarded("GetGlobalService", [] { return zorvel_gen::MailService::GetGlobalService(); }));
}

WANMailService::WANMailService(std::shared_ptr<zorvel_gen::MailService> core) : core_(std::move(core)) {
    prepareMailKit();
}

void WANMailService::setMailSendStatusListener(WANMailSendStatusListener* listener) {
    bridge::guardedVoid("setMailSendStatusListener", [&] {
        core_->set_mail_send_status_listener(WANMailModule::soleSendStatusListener(listener));
    });
}
