// `WANLocalCache`: the Qt face of one of the core's file caches (a folder
// of files under the account, each entry named by the digest of its key),
// as the user bridge hands them out. A proxy over the core cache: its
// operations call the core on the caller's thread; a throw gives the empty
// value (logged).
//
// `WANCacheStoreRoutineImp`: the store routine the Qt side hands to
// `StoreDataEx`: made with the bytes to store, it writes them at the path
// the cache gives it, in one step (a new file takes the place of the old
// one whole), and keeps that path. Empty bytes write nothing. A failed
// write is not reported: the entry is then simply missing. Its values may
// be read and set from any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <string>

#include "driver/zorvel_gen/local_cache.h"

class WANCacheStoreRoutineImp final : public zorvel_gen::LocalCacheStoreRoutine {
public:
    WANCacheStoreRoutineImp() = default;
    explicit WANCacheStoreRoutineImp(QByteArray storeData);

    void call(const std::string& path) override;

    // The path of the last `call`; empty before the first.
    QString storePath() const;
    QByteArray storeData() const;
    void setStoreData(const QByteArray& data);

private:
    mutable std::mutex mutex_;
    QString storePath_;
    QByteArray storeData_;
};

class WANLocalCache {
public:
    explicit WANLocalCache(std::shared_ptr<zorvel_gen::LocalCache> core) : core_(std::move(core)) {}
    static std::shared_ptr<WANLocalCache> fromCoreOpt(const std::shared_ptr<zorvel_gen::LocalCache>& core);
    const std::shared_ptr<zorvel_gen::LocalCache>& toCore() const { return core_; }

    // The operations of the interface, in slot order.
    static const QStringList& operationNames();

    QString name();
    QString basePath();
    // `name` + "-" + the decimal size: the entry id of a file of that size.
    QString GenerateUUID(const QString& name, qint64 fileSize);
    // "" for an empty id.
    QString GetCachePath(const QString& uuid, const QString& fileName);
    void StoreData(const QString& uuid, const QString& fileName, const QByteArray& data);
    void StoreDataEx(const QString& uuid, const QString& fileName, const std::shared_ptr<WANCacheStoreRoutineImp>& store);
    // Removes every entry; the folder stays, empty.
    void ClearCache();
    qint64 CalculateCacheSize();

private:
    const std::shared_ptr<zorvel_gen::LocalCache> core_;
};
