/*
 * Streams the readable files one after another through a shared 64 KiB buffer into a deflated zip,
 * so memory use does not grow with log size.
 */
#include "Biz/Logger/log_zip.h"

#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace biz {

bool zipFiles(const std::vector<std::string>& files, const std::string& archive) {
    zipFile zip = zipOpen64(archive.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    std::vector<char> buffer(64 * 1024);
    for (const std::string& path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        const std::string name = std::filesystem::path(path).filename().string();
        zip_fileinfo info{};
        // The closing 1 asks for zip64 records, which let an entry pass 4 GiB.
        if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 1) != ZIP_OK) {
            ok = false;
            continue;
        }
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read may come up short and still carries data: 70000 bytes arrive as 65536,
            // then 4464.
            const auto got = in.gcount();
            if (got > 0 && zipWriteInFileInZip(zip, buffer.data(), static_cast<unsigned>(got)) != ZIP_OK) ok = false;
        }
        zipCloseFileInZip(zip);
    }
    if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
    return ok;
}

}  // namespace biz
