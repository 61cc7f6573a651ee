// The service's pictures of the people a list's delegate paints, by
// address: asked for once per address when a row first shows it (a failed
// one is not asked again), kept once come, and the letter placeholder
// meanwhile. `landed` runs when a picture has come, so that the list
// repaints. A load never outlives its keeper. GUI thread.
#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class WANImageLoadOperation;

namespace kvm {

class RowPhotos final : public QObject {
public:
    // `side`: the pixel size of the shown avatar.
    RowPhotos(int side, std::function<void()> landed, QObject* parent = nullptr);
    ~RowPhotos() override;

    // The picture of `email` once it has come, else the letter avatar of
    // `nickName`; starts the load the first time an address is asked for.
    QImage avatar(const QString& email, const QString& nickName);
    // Starts loading the address's picture, once.
    void request(const QString& email);
    // The picture, when it has come.
    QImage photo(const QString& email) const { return photos_.value(email); }

private:
    const int side_;
    const std::function<void()> landed_;
    QHash<QString, QImage> photos_;
    QHash<QString, std::shared_ptr<WANImageLoadOperation>> loads_;
    QHash<QString, QImage> placeholders_;
};

}  // namespace kvm
