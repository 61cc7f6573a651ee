// What the attachment lists need of a user's cloud drive (slot 9 of the
// user's pool) besides making files: the file of a stored open-file record,
// which the lists need to rebuild the big attachments of a stored mail.
// Without a drive in the user's pool the lists have no cloud drive and say
// so (see AttachmentsPresenter).
//
// Threads: the drive says its own.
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

}  // namespace wan
