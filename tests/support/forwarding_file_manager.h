// A platform file manager that hands every call to another one: a test
// derives from it and overrides only the calls it makes fail or redirect.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_file_manager.h"

namespace quenrak::test {

// Passes each file operation unchanged to the manager given at construction and returns that
// manager's answer. A derived class changes just the operations it overrides, and the rest still
// act on the real manager. The override is seen only by callers of this object: when the real
// manager uses one of its own operations inside another, that call does not come back here.
class ForwardingFileManager : public zorvel_gen::PlatformFileManager {
public:
    // No forwarding method tests the pointer, so real must not be null: the first call would
    // dereference it.
    explicit ForwardingFileManager(std::shared_ptr<zorvel_gen::PlatformFileManager> real) : real_(std::move(real)) {}
    bool MakeDir(const std::string& p) override { return real_->MakeDir(p); }
    bool IsPathDir(const std::string& p) override { return real_->IsPathDir(p); }
    bool IsFileExist(const std::string& p) override { return real_->IsFileExist(p); }
    int64_t GetFileSize(const std::string& p) override { return real_->GetFileSize(p); }
    int64_t GetFileCreateTime(const std::string& p) override { return real_->GetFileCreateTime(p); }
    int64_t GetFileModifyTime(const std::string& p) override { return real_->GetFileModifyTime(p); }
    bool DeleteTheFile(const std::string& p) override { return real_->DeleteTheFile(p); }
    bool DeleteDirectory(const std::string& p) override { return real_->DeleteDirectory(p); }
    bool MoveTheFile(const std::string& a, const std::string& b) override { return real_->MoveTheFile(a, b); }
    bool CopyTheFile(const std::string& a, const std::string& b) override { return real_->CopyTheFile(a, b); }
    std::vector<std::shared_ptr<zorvel_gen::PlatformFileInfo>> ListContensAtPath(const std::string& p) override {
        return real_->ListContensAtPath(p);
    }
    std::string HomeDir() override { return real_->HomeDir(); }
    std::string LogDir() override { return real_->LogDir(); }
    std::string TempDir() override { return real_->TempDir(); }
    bool ReplaceTheFile(const std::string& a, const std::string& b) override { return real_->ReplaceTheFile(a, b); }

private:
    // Shared ownership keeps the target alive as long as this object. Being private, it is out of
    // a derived class's reach; an override passes a call on through the base method, such as
    // ForwardingFileManager::DeleteTheFile(p).
    const std::shared_ptr<zorvel_gen::PlatformFileManager> real_;
};

}  // namespace quenrak::test
