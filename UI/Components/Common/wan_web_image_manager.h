// The image services the avatar helpers use: named image managers, the
// avatar request and the letter placeholders. The image pipeline provides
// them; until it is installed (`setAvatarServices`) no manager exists and a
// view keeps its placeholder. Main thread, but for load completions, which
// may come on any thread.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_account.h"

struct AvatarDownloadParam {
    std::optional<WANAccount> account;
    QString email;
    // The requested size class, passed through to the core: the picture's
    // side in pixels (30, 40, 60, 80, 120, 240 or 300). Named for its unit,
    // which the core's own name for it does not say.
    int32_t pixelSize = 0;
    int64_t quality = 0;
};

class WANImageLoadOperation {
public:
    virtual ~WANImageLoadOperation() = default;
    virtual void cancel() = 0;
};

class WANWebImageManager {
public:
    static constexpr unsigned kRetryFailed = 1;
    // The error as the downloader gave it, or the refusal's.
    using Completion =
        std::function<void(const QImage& image, const std::optional<WANError>& error, int cacheKind, bool finished)>;

    virtual ~WANWebImageManager() = default;
    virtual bool hasImageDownloader() const = 0;
    // Gives the manager the process's avatar downloader.
    virtual void useSharedAvatarDownloader() = 0;
    virtual QImage memCachedImageForParam(const AvatarDownloadParam& param) = 0;
    virtual std::shared_ptr<WANImageLoadOperation> downloadImageWithParam(const AvatarDownloadParam& param,
                                                                          unsigned options, Completion completed) = 0;
};

struct AvatarServices {
    // The manager of a name; the same one for the same name.
    std::function<std::shared_ptr<WANWebImageManager>(const QString& name)> managerWithName;
    // A letter avatar of the width for the address and nick name.
    std::function<QImage(const QString& email, const QString& nickName, double width)> placeHolderWithEmail;
};

const AvatarServices& avatarServices();
void setAvatarServices(AvatarServices services);

// The image cache's scaling by key: the image as it is.
inline QImage WANScaledImageForKey(const QString&, const QImage& image) { return image; }
