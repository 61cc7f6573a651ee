// The builder of the addresses the user interface shows attachments,
// thumbnails, avatars and file-type icons by.
//
// `Create` makes an unbound builder over the current environment's bases;
// `CreateForAccount` hands out the one builder of an account (cached for
// the life of the process), whose bases are read from the account's own
// server configuration at each call, else from the environment's: the
// sign-in locates an account's servers, and the environment's content and
// preview servers need not hold that account's files.
//
// No address handed out carries an access token, since an address is shown,
// copied and logged by whatever loads it, which would put the account's
// secret in the clear: the token parameters that the service's address
// forms always have ("token", "accesstoken" of the avatar) are present and
// empty, and the others are left out. Whatever the
// interface shows from these servers it loads through the core's requests,
// which place the token themselves (thumbnail, download, avatar). Whole
// addresses are never logged.
//
// Threads: any thread; the account cache is locked and instances never
// change after construction.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/mail_common/zorvel_gen/preview_service.h"

namespace wan {

class PreviewService final : public zorvel_gen::IPreviewService {
public:
    static constexpr int32_t kImageQuality = 90;

    static std::shared_ptr<PreviewService> Create();
    static std::shared_ptr<PreviewService> CreateForAccount(const std::string& accountKey);

    // An unbound builder over the given bases (empty account key), or a
    // bound one, which reads its account's bases at each call.
    PreviewService(std::string contentBase, std::string previewBase, std::string accountKey);

    std::string GetBaseURLForImage(const std::string& bizType, const std::string& bizId, const std::string& objectId,
                                   const std::string& attachId) override;
    std::string GetFullURLForImageFromBaseURL(const std::string& baseUrl, int32_t width, int32_t height,
                                              int32_t quality) override;
    std::string GetThumbnailURLForAttachment(const std::string& mailId, const std::string& fileId,
                                             const std::string& spaceId, int32_t width, int32_t height,
                                             const std::string& accessToken) override;
    std::string GetOriginURLForAttachment(const std::string& mailId, const std::string& fileId,
                                          const std::string& fileName, const std::string& spaceId,
                                          const std::string& accessToken, const std::string& fileType,
                                          const std::string& ownerEmail) override;
    std::string GetAvatarURL(const std::string& accountKey, const std::string& email, int32_t avatarSpec,
                             int64_t quality) override;
    std::string GetPreviewUrlFromWebmailByFileExtension(const std::string& extension) override;

    const std::string& accountKey() const { return accountKey_; }

    // The base address of a service key: the account's configuration (also
    // for a key it lacks, which defers to the environment), or the
    // environment's for an empty key.
    static std::string BaseOf(const std::string& accountKey, const std::string& serviceKey);

private:
    std::string contentBase() const;
    std::string previewBase() const;

    const std::string contentBase_;
    const std::string previewBase_;
    const std::string accountKey_;
};

}  // namespace wan
