// The preview of an image file of the drive: where its thumbnail and its
// full image are, on the local disk when the file is there, else on the
// service.
//
// Threads: the addresses never change and may be read anywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/i_cancel.h"

namespace zorvel_gen {

class CFile;

class PhotoPreview {
public:
    virtual ~PhotoPreview() = default;
    virtual std::string thumbnailUrl(int32_t width, int32_t height) = 0;
    virtual std::string downloadUrl() = 0;
    virtual std::shared_ptr<ICancel> Download(const std::shared_ptr<DataCallback>& callback) = 0;
    virtual std::shared_ptr<CFile> sourceFile() = 0;
};

}  // namespace zorvel_gen
