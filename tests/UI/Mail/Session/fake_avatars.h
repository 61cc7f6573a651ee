// An avatar manager that notes each picture asked for and answers when the
// test says, installed while a `ScopedFakeAvatars` lives.
#pragma once

#include <QImage>
#include <QStringList>
#include <memory>
#include <vector>

#include "UI/Components/Common/wan_web_image_manager.h"

namespace rowrecords {

struct FakeAvatars final : WANWebImageManager {
    bool hasImageDownloader() const override { return true; }
    void useSharedAvatarDownloader() override {}
    QImage memCachedImageForParam(const AvatarDownloadParam&) override { return {}; }
    std::shared_ptr<WANImageLoadOperation> downloadImageWithParam(const AvatarDownloadParam& param, unsigned,
                                                                  Completion completed) override {
        asked.push_back(param.email);
        pending.push_back(std::move(completed));
        return nullptr;
    }
    // Answers every pending load with a picture filled with `colour`.
    void answerAll(const QColor& colour) {
        QImage photo(80, 80, QImage::Format_ARGB32);
        photo.fill(colour);
        for (auto& completed : pending) completed(photo, {}, 0, true);
        pending.clear();
    }
    QStringList asked;
    std::vector<Completion> pending;
};

struct ScopedFakeAvatars {
    ScopedFakeAvatars() : before(avatarServices()) {
        AvatarServices services = before;
        services.managerWithName = [avatars = avatars](const QString&) { return avatars; };
        setAvatarServices(services);
    }
    ~ScopedFakeAvatars() { setAvatarServices(before); }
    ScopedFakeAvatars(const ScopedFakeAvatars&) = delete;
    ScopedFakeAvatars& operator=(const ScopedFakeAvatars&) = delete;

    const AvatarServices before;
    std::shared_ptr<FakeAvatars> avatars = std::make_shared<FakeAvatars>();
};

}  // namespace rowrecords
