#include "bridge/runtime/wan_local_cache.h"

#include <QSaveFile>

WANCacheStoreRoutineImp::WANCacheStoreRoutineImp(QByteArray storeData) : storeData_(std::move(storeData)) {}

void WANCacheStoreRoutineImp::call(const std::string& path) {
    QByteArray data;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        storePath_ = QString::fromStdString(path);
        data = storeData_;
    }
    if (data.isEmpty() || path.empty()) return;
    // Written beside the entry and renamed over it once whole, so that a
    // reader never finds half a file; the entry is the user's alone.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return;
    }
    file.commit();
}

QString WANCacheStoreRoutineImp::storePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return storePath_;
}

QByteArray WANCacheStoreRoutineImp::storeData() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return storeData_;
}

void WANCacheStoreRoutineImp::setStoreData(const QByteArray& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    storeData_ = data;
}
