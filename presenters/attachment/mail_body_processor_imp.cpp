#include "presenters/attachment/mail_body_processor_imp.h"

#include <mutex>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "attachment.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/tables/attachment_entity.h"

namespace wan {
namespace {

constexpr int32_t kMailBodyProcessorImpDownloaded = 2;

// The service's file type of an attachment's parent.
const char* fileTypeOf(int32_t parentType) {
    switch (parentType) {
        case kAttachmentParentCalendar:
            return "3";
        case kAttachmentParentSignature:
            return "2";
        default:
            return "0";
    }
}

}  // namespace

std::vector<zorvel_gen::InlineImageSource> MailBodyProcessorImp::GetInlineImageSource(
    const std::shared_ptr<Account>& account, const std::string& hostItemId, const std::string& ownerEmail,
    const std::vector<std::shared_ptr<Attachment>>& attachments) {
    (void)account;  // its token never goes into an address a body can see
    std::vector<zorvel_gen::InlineImageSource> sources;
    // Made per call, so that it follows the server configuration in force.
    std::shared_ptr<PreviewService> preview;
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    for (const auto& row : attachments) {
        if (!row || !row->isInline()) continue;
        zorvel_gen::InlineImageSource source;
        source.cid = zorvel::StringUtils::string_format("cid:%s", row->contentID().c_str());
        const bool onDisk =
            files && files->IsFileExist(zorvel::StringUtils::FilePathFromURL(row->localURL()));
        // A draft's own image (no host item) is shown from its file even
        // before its row says it is complete.
        if (onDisk && (row->downloadStatus() == kMailBodyProcessorImpDownloaded || hostItemId.empty())) {
            source.src = row->localURL();
            source.download = true;
        } else {
            if (!preview) preview = PreviewService::Create();
            source.src = preview->GetOriginURLForAttachment(hostItemId, row->attachmentID(), row->fileNameInServer(),
                                                            "", "", fileTypeOf(row->parentType()), ownerEmail);
            source.download = false;
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<RichBodyProcessor> RichBodyProcessor::GetInstance() {
    static std::once_flag once;
    static std::shared_ptr<RichBodyProcessor> instance;
    std::call_once(once, [] { instance = std::make_shared<wan::MailBodyProcessorImp>(); });
    return instance;
}

}  // namespace zorvel_gen
