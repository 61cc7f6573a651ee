// A cloud drive for the big attachment tests: files whose transfer the test
// drives by hand (status, progress, error, then `report`) and a drive in
// the user's drive slot that makes them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver/error/error.h"
#include "presenters/zorvel_gen/cloud_file.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"

namespace presentertest {

// Stands in for a cloud drive without moving any bytes: the drive's CreateFile logs the request
// and keeps a new file under a fresh rid, and the file's Sync just stores the callback and sets
// status 1. A test then fetches the file by rid, sets its public fields by hand and calls report,
// upon which the callback's owner can read the new state through the overrides. A file must be
// owned by a shared_ptr before report is called, because it passes shared_from_this to the
// callback.
class FakeCloudFile final : public zorvel_gen::CFile, public std::enable_shared_from_this<FakeCloudFile> {
public:
    FakeCloudFile(int64_t id, std::string fileName, int64_t bytes) : rid(id), fileName(std::move(fileName)), bytes(bytes) {}

    int64_t dataId() override { return rid; }
    std::string partition() override { return ""; }
    std::string path() override { return "/" + fileName; }
    std::string fileId() override { return serviceId; }
    std::string name() override { return fileName; }
    // Gives the text after the last dot, without the dot: "a.tar.gz" gives "gz", while "notes" and
    // "notes." both give an empty string.
    std::string extension() override {
        const auto dot = fileName.rfind('.');
        return dot == std::string::npos ? "" : fileName.substr(dot + 1);
    }
    int64_t size() override { return bytes; }
    int32_t syncStatus() override { return status; }
    int32_t syncProgress() override { return progress; }
    std::string localPath() override { return local; }
    std::shared_ptr<zorvel_gen::Error> lastError() override { return error; }
    // A repeated Sync replaces the callback and raises the count, but leaves progress and error as
    // the test last set them.
    void Sync(const std::shared_ptr<zorvel_gen::CFileUpdateCallback>& callback) override {
        syncs++;
        status = 1;
        this->callback = callback;
    }
    int32_t mtType() override { return 1; }
    std::shared_ptr<zorvel_gen::PhotoPreview> previewItem() override { return nullptr; }
    void Pause() override { pauses++; }
    // Fills in what CreateFile could not know, since it makes files with size 0 and no local path.
    // The name stays the one given at creation.
    void AssignAsset(const std::shared_ptr<zorvel_gen::Asset>& asset) override {
        bytes = asset->byteSize();
        local = asset->localUrl();
    }

    // One step of the transfer as the drive reports it.
    void report(bool finished) {
        // Before the first Sync there is no callback, so a report then does nothing.
        if (callback) callback->call(shared_from_this(), finished);
    }
    // Sets the error and nothing else: status keeps its value, and the callback hears of it at the
    // next report.
    void fail(int32_t code) { error = std::make_shared<wan::Error>(code, "upload failed", false); }

    const int64_t rid;
    const std::string fileName;
    int64_t bytes;
    std::string serviceId;
    int32_t status = 0;
    int32_t progress = 0;
    std::string local;
    std::shared_ptr<zorvel_gen::Error> error;
    std::shared_ptr<zorvel_gen::CFileUpdateCallback> callback;
    int syncs = 0;
    int pauses = 0;
};

class FakeCloudDrive final : public zorvel_gen::CFileService, public wan::BaseObject {
public:
    int32_t GetObjectID() override { return wan::kUserSlotCFileServiceImp; }
    std::shared_ptr<zorvel_gen::CFile> CreateFile(const std::string& partition, const std::string& path,
                                                  const std::string& name, int32_t type) override {
        // The four arguments joined by bars, so path "/up", name "a.txt", type 1 and no partition
        // are logged as "|/up|a.txt|1". The path is kept just here; the file's own path() is built
        // from its name.
        created.push_back(partition + "|" + path + "|" + name + "|" + std::to_string(type));
        auto file = std::make_shared<FakeCloudFile>(nextRid++, name, 0);
        files[file->rid] = file;
        return file;
    }
    // Throws std::out_of_range for a rid that this drive did not hand out.
    std::shared_ptr<FakeCloudFile> file(int64_t rid) { return files.at(rid); }

    std::vector<std::string> created;
    std::map<int64_t, std::shared_ptr<FakeCloudFile>> files;
    int64_t nextRid = 100;
};

// A pooled object in the drive's slot that is no drive.
class NotADrive final : public wan::BaseObject {
public:
    // The same slot id as FakeCloudDrive, so a lookup by slot finds an object, but a dynamic cast
    // of it to CFileService gives null.
    int32_t GetObjectID() override { return wan::kUserSlotCFileServiceImp; }
};

}  // namespace presentertest
