// The generated interface of the process-wide file module: the attachment
// rows of an item and the downloads of attachment files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/error.h"
#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"

namespace wan {
class Account;
class Attachment;
}  // namespace wan

namespace zorvel_gen {

// Which rows of an item `queryAttachments` answers: the inline ones, all of
// them, or (any other value) the ordinary ones.
enum class AttachmentType : int32_t {
    Inline = 0,
    Normal = 1,
    Big = 2,
    All = 3,
};

class FileModule {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const std::shared_ptr<Error>&)>;

    virtual ~FileModule() = default;

    virtual std::vector<std::shared_ptr<wan::Attachment>> queryAttachments(const std::shared_ptr<wan::Account>& account,
                                                                           int64_t parentId, int32_t parentType,
                                                                           AttachmentType type) = 0;
    virtual std::shared_ptr<ICancel> downloadAttachment(const std::shared_ptr<wan::Attachment>& row,
                                                        const std::string& parentItemId, const std::string& ownerEmail,
                                                        const std::shared_ptr<wan::Account>& account, Success success,
                                                        Failure failure,
                                                        const std::shared_ptr<ProgressCallback>& progress) = 0;
    virtual std::shared_ptr<ICancel> downloadAttachmentByID(const std::string& attachmentId,
                                                            const std::string& parentItemId,
                                                            const std::string& fileType, const std::string& ownerEmail,
                                                            const std::shared_ptr<wan::Account>& account,
                                                            const std::shared_ptr<StringCallback>& success,
                                                            Failure failure,
                                                            const std::shared_ptr<ProgressCallback>& progress) = 0;
    virtual std::shared_ptr<ICancel> downloadPackage(const std::string& localPath, const std::string& attachmentId,
                                                     const std::string& parentItemId, const std::string& fileType,
                                                     const std::string& ownerEmail,
                                                     const std::shared_ptr<wan::Account>& account,
                                                     const std::shared_ptr<StringCallback>& success, Failure failure,
                                                     const std::shared_ptr<ProgressCallback>& progress) = 0;
};

}  // namespace zorvel_gen
