#include "UI/Components/Common/kvm_avatar_views.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <array>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_web_image_manager.h"

namespace kvm::avatar {

namespace {

const QString kLoadKey = QStringLiteral("UIImageViewImageLoad");

// The loads a view keeps by key; a child of the view, so it goes with it.
// Each load under a key holds a ticket, taken before the load starts: a
// manager answers a memory-cache hit before it returns the operation, and
// that answer must find its load already current. Cancelling or replacing
// a load drops its ticket, so whatever it answers later sets nothing.
class ImageLoadOperations final : public QObject {
public:
    using QObject::QObject;
    struct Load {
        std::shared_ptr<WANImageLoadOperation> operation;
        quint64 ticket = 0;
    };
    QHash<QString, Load> byKey;
    quint64 lastTicket = 0;
};

ImageLoadOperations* operationsOf(QWidget* view, bool create) {
    auto* found = view->findChild<ImageLoadOperations*>(QString(), Qt::FindDirectChildrenOnly);
    if (!found && create) found = new ImageLoadOperations(view);
    return found;
}

// Cancels the view's load under `key` and makes a new one current, with no
// operation yet.
quint64 beginAvatarLoad(QWidget* view, const QString& key) {
    sd_cancelImageLoadOperationWithKey(view, key);
    ImageLoadOperations* operations = operationsOf(view, true);
    const quint64 ticket = ++operations->lastTicket;
    operations->byKey.insert(key, {nullptr, ticket});
    return ticket;
}

bool isCurrentAvatarLoad(QWidget* view, const QString& key, quint64 ticket) {
    ImageLoadOperations* operations = operationsOf(view, false);
    return operations && operations->byKey.contains(key) && operations->byKey.value(key).ticket == ticket;
}

// Keeps the operation of the current load, so that a later call can cancel
// it; a load no longer current (its answer started another) is cancelled.
void keepAvatarLoadOperation(QWidget* view, const QString& key, quint64 ticket, std::shared_ptr<WANImageLoadOperation> operation) {
    if (!operation) return;
    if (!isCurrentAvatarLoad(view, key, ticket)) {
        operation->cancel();
        return;
    }
    operationsOf(view, false)->byKey[key].operation = std::move(operation);
}

int32_t step(double size, bool button) {
    static constexpr std::array<int32_t, 7> kSteps = {30, 40, 60, 80, 120, 240, 300};
    for (int32_t s : kSteps) {
        if (button && s == 30) continue;
        if (size <= s) return s;
    }
    return 120;
}

std::shared_ptr<WANWebImageManager> avatarManager() {
    const AvatarServices& services = avatarServices();
    if (!services.managerWithName) return nullptr;
    std::shared_ptr<WANWebImageManager> manager = services.managerWithName(QStringLiteral("avatar"));
    if (manager && !manager->hasImageDownloader()) manager->useSharedAvatarDownloader();
    return manager;
}

QImage placeholder(const QString& email, const QString& nickName, double width) {
    const AvatarServices& services = avatarServices();
    return services.placeHolderWithEmail ? services.placeHolderWithEmail(email, nickName, width) : QImage();
}

AvatarDownloadParam request(const QString& email, int32_t size) {
    AvatarDownloadParam param;
    param.account = kvm::sdkContext().firstAccount();
    param.email = email;
    param.pixelSize = size;
    param.quality = 1;
    return param;
}

// Starts the load and keeps it in the view's slot. The picture is set on
// the GUI thread, when the view still exists and the load is still the
// view's newest: a cancelled load that finishes anyway sets nothing. A
// picture the manager answers at once, from its memory cache, lands too.
template <class View, class Set>
void startLoad(View* view, const std::shared_ptr<WANWebImageManager>& manager, const AvatarDownloadParam& param,
               Set set) {
    QPointer<View> weakView(view);
    const quint64 ticket = beginAvatarLoad(view, kLoadKey);
    auto land = [weakView, ticket, set](const QImage& image) {
        if (!weakView || image.isNull() || !isCurrentAvatarLoad(weakView, kLoadKey, ticket)) return;
        set(weakView.data(), image);
    };
    std::shared_ptr<WANImageLoadOperation> operation = manager->downloadImageWithParam(
        param, WANWebImageManager::kRetryFailed,
        [land](const QImage& image, const std::optional<WANError>&, int, bool) {
            if (QThread::currentThread() == qApp->thread()) {
                land(image);
            } else {
                // No waiting on the GUI thread from a loader's thread.
                QMetaObject::invokeMethod(qApp, [land, image] { land(image); }, Qt::QueuedConnection);
            }
        });
    keepAvatarLoadOperation(view, kLoadKey, ticket, std::move(operation));
}

}  // namespace

int32_t avatarSizeForImageSize(double size) { return step(size, false); }
int32_t buttonAvatarSizeForImageSize(double size) { return step(size, true); }

namespace {

// Starts the manager's load of `param`; the first picture it answers (or a
// null image when the service has none) lands once, on the GUI thread, while
// `receiver` exists.
std::shared_ptr<WANImageLoadOperation> startAvatarImageLoad(const std::shared_ptr<WANWebImageManager>& manager,
                                                            const AvatarDownloadParam& param, QObject* receiver,
                                                            std::function<void(const QImage&)> landed) {
    QPointer<QObject> alive(receiver);
    auto answered = std::make_shared<bool>(false);
    auto land = [alive, answered, landed = std::move(landed)](const QImage& image) {
        if (!alive || *answered) return;
        *answered = true;
        landed(image);
    };
    return manager->downloadImageWithParam(
        param, WANWebImageManager::kRetryFailed,
        [land](const QImage& image, const std::optional<WANError>&, int, bool finished) {
            if (!finished && image.isNull()) return;
            // The picture lands on the GUI thread, whichever thread the
            // loader answers on.
            QMetaObject::invokeMethod(qApp, [land, image] { land(image); }, Qt::QueuedConnection);
        });
}

}  // namespace

std::optional<RowPhotoLoad> loadRowPhoto(const QString& email, int side, QObject* receiver,
                                         std::function<void(const QImage& circled)> landed) {
    if (email.isEmpty()) return std::nullopt;
    const std::shared_ptr<WANWebImageManager> manager = avatarManager();
    if (!manager) return std::nullopt;
    const AvatarDownloadParam param = request(email, avatarSizeForImageSize(side));
    const QSize circle(side, side);
    if (const QImage cached = manager->memCachedImageForParam(param); !cached.isNull())
        return RowPhotoLoad{WANAvatarDrawUtil::circledImage(cached, circle), nullptr};
    auto operation = startAvatarImageLoad(manager, param, receiver, [circle, landed = std::move(landed)](const QImage& image) {
        landed(image.isNull() ? QImage() : WANAvatarDrawUtil::circledImage(image, circle));
    });
    return RowPhotoLoad{QImage(), std::move(operation)};
}

std::optional<std::shared_ptr<WANImageLoadOperation>> loadAvatarImage(const QString& email, int32_t pixelSize,
                                                                      QObject* receiver,
                                                                      std::function<void(const QImage&)> landed) {
    const std::shared_ptr<WANWebImageManager> manager = avatarManager();
    if (!manager) return std::nullopt;
    return startAvatarImageLoad(manager, request(email, pixelSize), receiver, std::move(landed));
}

void sd_setImageLoadOperation(QWidget* view, std::shared_ptr<WANImageLoadOperation> operation, const QString& key) {
    if (!view) return;
    const quint64 ticket = beginAvatarLoad(view, key);
    keepAvatarLoadOperation(view, key, ticket, std::move(operation));
}

void sd_cancelImageLoadOperationWithKey(QWidget* view, const QString& key) {
    ImageLoadOperations* operations = view ? operationsOf(view, false) : nullptr;
    if (!operations) return;
    if (auto operation = operations->byKey.take(key).operation) operation->cancel();
}

void sd_removeImageLoadOperationWithKey(QWidget* view, const QString& key) {
    if (ImageLoadOperations* operations = view ? operationsOf(view, false) : nullptr) operations->byKey.remove(key);
}

void sd_cancelCurrentImageLoad(QWidget* view) { sd_cancelImageLoadOperationWithKey(view, kLoadKey); }

void setImageWithEmail(QLabel* view, const QString& email, const QString& nickName) {
    if (!view) return;
    view->setPixmap(QPixmap::fromImage(placeholder(email, nickName, view->height())));
    sd_cancelCurrentImageLoad(view);
    std::shared_ptr<WANWebImageManager> manager = avatarManager();
    if (!manager) return;
    startLoad(view, manager, request(email, avatarSizeForImageSize(view->width() * 2.0)),
              [](QLabel* v, const QImage& image) { v->setPixmap(QPixmap::fromImage(image)); });
}

void wan_setImageWithEmail(QAbstractButton* button, const QString& email, const QString& nickName) {
    if (!button || button->width() == 0 || button->height() == 0 || email.isEmpty()) return;
    std::shared_ptr<WANWebImageManager> manager = avatarManager();
    sd_cancelCurrentImageLoad(button);
    if (!manager) {
        button->setIcon(QIcon(QPixmap::fromImage(placeholder(email, nickName, button->height()))));
        return;
    }
    const AvatarDownloadParam param = request(email, buttonAvatarSizeForImageSize(button->width() * 2.0));
    const QImage cached = manager->memCachedImageForParam(param);
    const QImage shown = cached.isNull() ? placeholder(email, nickName, button->height()) : cached;
    button->setIcon(QIcon(QPixmap::fromImage(shown)));
    startLoad(button, manager, param,
              [](QAbstractButton* b, const QImage& image) { b->setIcon(QIcon(QPixmap::fromImage(image))); });
}

}  // namespace kvm::avatar
