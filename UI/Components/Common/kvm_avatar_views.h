// Avatars on image views (labels showing a picture) and buttons: a letter
// placeholder at once, then the real picture from the avatar image manager
// when it arrives. A view runs one avatar load at a time: a new call (or
// `sd_cancelCurrentImageLoad`) cancels the one before, and only the newest
// load's picture can land. A load never keeps its view alive; a view that
// is gone when the picture comes gets nothing. The rows a delegate paints
// load theirs through `loadRowPhoto`. Main thread.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class WANImageLoadOperation;

namespace kvm::avatar {

// The requested pixel size for a size in pixels (twice the frame width):
// the first step not below it of 30, 40, 60, 80, 120, 240, 300; above 300,
// 120. Buttons have no 30 step.
int32_t avatarSizeForImageSize(double size);
int32_t buttonAvatarSizeForImageSize(double size);

void setImageWithEmail(QLabel* view, const QString& email, const QString& nickName);
// A button with an empty address or an empty size is left as it is.
void wan_setImageWithEmail(QAbstractButton* button, const QString& email, const QString& nickName);
// Anything with `email` and `name`: the name, or the address when the name
// is empty, is the nick name.
template <class Attendee>
void wan_setImageWithAttendee(QAbstractButton* button, const Attendee& attendee) {
    const QString email = attendee.email();
    const QString name = attendee.name();
    wan_setImageWithEmail(button, email, name.isEmpty() ? email : name);
}

// The service's picture of `email` for a row a delegate paints (no view of
// its own), circled to `side` x `side` pixels. The memory cache's picture
// is answered at once, in `cached`; otherwise the download starts, kept in
// `operation`, and `landed` receives the circled picture, or a null image
// when the service has none, on the GUI thread and only while `receiver`
// exists. Nothing is answered, and nothing lands, for an empty address or
// while no avatar manager is installed.
struct RowPhotoLoad {
    QImage cached;
    std::shared_ptr<WANImageLoadOperation> operation;
};
std::optional<RowPhotoLoad> loadRowPhoto(const QString& email, int side, QObject* receiver,
                                         std::function<void(const QImage& circled)> landed);

// The avatar manager's picture of `email` at the size step `pixelSize`, as
// it is (from its caches or the service): `landed` gets it, or a null image
// when the service has none, once, on the GUI thread and only while
// `receiver` exists. Nothing, and no load, while no avatar manager is
// installed; otherwise the load, for cancelling.
std::optional<std::shared_ptr<WANImageLoadOperation>> loadAvatarImage(const QString& email, int32_t pixelSize,
                                                                      QObject* receiver,
                                                                      std::function<void(const QImage&)> landed);

void sd_setImageLoadOperation(QWidget* view, std::shared_ptr<WANImageLoadOperation> operation, const QString& key);
void sd_cancelImageLoadOperationWithKey(QWidget* view, const QString& key);
// Forgets the view's load under the key without cancelling it: what it
// answers later sets nothing.
void sd_removeImageLoadOperationWithKey(QWidget* view, const QString& key);
void sd_cancelCurrentImageLoad(QWidget* view);

}  // namespace kvm::avatar
