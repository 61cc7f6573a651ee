// What the attachment lists need of the cloud drive kit until it is in the
// process: the drive a user's pool holds in slot 9, and the converter from
// accounts to users.
//
// - `CloudDriveService`: the pooled form of a user's drive. Besides making
//   files it opens the file of a stored open-file record, which the lists
//   need to rebuild the big attachments of a stored mail.
// - `SetApiMigrate`: installs the process's converter (the assistant kit at
//   start-up, or a test); null removes it.
//
// Without a converter or without a drive in the user's pool the lists have
// no cloud drive and say so (see AttachmentsPresenter).
//
// Threads: the converter is set and read under a lock; the drive says its
// own threads.
#pragma once

#include <cstdint>
#include <memory>

#include "gem/connection.h"
#include "presenters/zorvel_gen/cloud_file.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class CloudDriveService : public zorvel_gen::CFileService, public BaseObject {
public:
    int32_t GetObjectID() override { return kUserSlotCFileServiceImp; }

    // The file of the open-file record with row id `rid`, read on
    // `connection` (of the user's database); null when there is no such
    // record.
    virtual std::shared_ptr<zorvel_gen::CFile> FileOfOpenFileRecord(
        const std::shared_ptr<gem::ReadConnection>& connection, int64_t rid) = 0;
};

void SetApiMigrate(std::shared_ptr<zorvel_gen::ApiMigrate> converter);

}  // namespace wan
