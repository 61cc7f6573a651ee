// The generated interface of the builder of preview, thumbnail, file and
// icon addresses. Every operation answers a complete address; nothing is
// fetched. Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace zorvel_gen {

class IPreviewService {
public:
    virtual ~IPreviewService() = default;

    virtual std::string GetBaseURLForImage(const std::string& bizType, const std::string& bizId,
                                           const std::string& objectId, const std::string& attachId) = 0;
    virtual std::string GetFullURLForImageFromBaseURL(const std::string& baseUrl, int32_t width, int32_t height,
                                                      int32_t quality) = 0;
    virtual std::string GetThumbnailURLForAttachment(const std::string& mailId, const std::string& fileId,
                                                     const std::string& spaceId, int32_t width, int32_t height,
                                                     const std::string& accessToken) = 0;
    virtual std::string GetOriginURLForAttachment(const std::string& mailId, const std::string& fileId,
                                                  const std::string& fileName, const std::string& spaceId,
                                                  const std::string& accessToken, const std::string& fileType,
                                                  const std::string& ownerEmail) = 0;
    virtual std::string GetAvatarURL(const std::string& accountKey, const std::string& email, int32_t specification,
                                     int64_t quality) = 0;
    virtual std::string GetPreviewUrlFromWebmailByFileExtension(const std::string& extension) = 0;
};

}  // namespace zorvel_gen
