#include "bridge/mail/wan_mail_service.h"

#include <mutex>

#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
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
#include "src/mail_common/zorvel_gen/recipients.h"
#include "src/mail_common/zorvel_gen/signature.h"
#include "src/skeleton/user/user.h"
#include "tag.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"

// The forwarders that follow the rules are generated (wan_mail_service_ops.cpp,
// from wan_mail_service.proxy.json); here are the kit's first use and the
// service of a user.

// The view objects' names, once; the SDK configuration's switches, which
// the shell's own settings and crawl policy set again later.
void WANMailService::prepareKit() {
    static std::once_flag once;
    std::call_once(once, [] {
        WANFolderItem::registerListClass();
        WANMailItem::registerListClass();
        WANTagItem::registerListClass();
        WANConversation::registerListClass();
        ACDVariantUiConvertor::registerClass<WANRecipient, zorvel_gen::Recipient>("Recipient");
        ACDVariantUiConvertor::registerClass<WANSignature, zorvel_gen::Signature>("Signature");
        auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
        config->setCalendarHelper(false);
        config->setCrawlResource(true);
        config->setCrawlBody(true);
    });
}

std::shared_ptr<WANMailService> WANMailService::GetInstance(const WANUser& user) {
    prepareKit();
    auto core = std::dynamic_pointer_cast<wan::User>(user.toCore());
    if (!core) return nullptr;
    return fromCore(bridge::guarded("GetInstance", [&] { return zorvel_gen::MailService::GetInstance(core); }));
}

