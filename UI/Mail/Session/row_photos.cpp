/*
 * Painting asks avatar for an image and gets one at once: the arrived picture if there is one,
 * else a letter placeholder drawn once and cached by address and name. The same call goes through
 * request, which uses the picture and load tables to decide whether a load must start. A picture
 * landing later enters the picture table and runs the callback, so the next paint finds it.
 */
#include "UI/Mail/Session/row_photos.h"

#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_web_image_manager.h"

namespace kvm {

RowPhotos::RowPhotos(int side, std::function<void()> landed, QObject* parent)
    : QObject(parent), side_(side), landed_(std::move(landed)) {}

RowPhotos::~RowPhotos() {
    for (const auto& load : std::as_const(loads_)) {
        if (load) load->cancel();
    }
}

void RowPhotos::request(const QString& email) {
    // An entry in loads_ stays after its load ends, which keeps a failed address from being asked
    // for at each paint.
    if (email.isEmpty() || photos_.contains(email) || loads_.contains(email)) return;
    const auto load = avatar::loadRowPhoto(email, side_ * 2, this, [this, email](const QImage& circled) {
        if (circled.isNull()) return;
        photos_.insert(email, circled);
        if (landed_) landed_();
    });
    // Without an avatar manager yet, the next paint asks again.
    if (!load) return;
    if (!load->cached.isNull()) photos_.insert(email, load->cached);
    // Asked: not again, whether a picture comes or not.
    else loads_.insert(email, load->operation);
}

QImage RowPhotos::avatar(const QString& email, const QString& nickName) {
    request(email);
    if (const auto found = photos_.constFind(email); found != photos_.cend()) return *found;
    // The line break keeps "a" with "bc" apart from "ab" with "c".
    const QString key = email + u'\n' + nickName;
    if (const auto found = placeholders_.constFind(key); found != placeholders_.cend()) return *found;
    const QImage image = WANAvatarDrawUtil::placeHolderWithEmail(email, nickName, side_);
    placeholders_.insert(key, image);
    return image;
}

}  // namespace kvm
