// The key chain on Linux: the Secret Service (libsecret) when one answers on
// the session bus, else a private file in the application's data folder.
//
// Values are kept under the service name "service" with the key as account
// name. A value that the Secret Service refuses to store goes to the file, so
// nothing is lost; reads try the Secret Service first, then the file. A read
// that fails is tried up to three times. A read tells a missing entry from a
// store that did not answer (a locked collection, no answer on the bus, a
// file that cannot be read or parsed): only the first means there is no
// value. Safe on any thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "driver/zorvel_gen/key_chain.h"

namespace zorvel::platform {

// The file form: one JSON object of key to value in `folder`/"key_chain",
// the folder made 0700 and the file 0600, replaced atomically on each put.
// A file that exists but cannot be read or parsed is never replaced: a put
// then fails and keeps it, so that the values in it are not lost.
class FileKeyChain final : public zorvel_gen::KeyChain {
public:
    explicit FileKeyChain(std::string folder);

    void put(const std::string& key, const std::string& value) override;
    std::string get(const std::string& key) override;
    zorvel_gen::KeyChainRead read(const std::string& key) override;

    // Whether the last put reached the disk.
    bool lastPutSucceeded() const { return last_put_ok_; }
    const std::string& path() const { return path_; }

private:
    const std::string folder_;
    const std::string path_;
    std::mutex mutex_;
    bool last_put_ok_ = true;
};

// The Secret Service form, with the file form behind it.
class SecretServiceKeyChain final : public zorvel_gen::KeyChain {
public:
    explicit SecretServiceKeyChain(std::shared_ptr<FileKeyChain> fallback);

    void put(const std::string& key, const std::string& value) override;
    std::string get(const std::string& key) override;
    // An item that exists but stays locked counts as unreadable.
    zorvel_gen::KeyChainRead read(const std::string& key) override;

    // Whether a Secret Service answers on the session bus now.
    static bool Available();

private:
    const std::shared_ptr<FileKeyChain> fallback_;
};

// The key chain for this session: the Secret Service form when available,
// else the file form, both over `data_folder`.
std::shared_ptr<zorvel_gen::KeyChain> MakeLinuxKeyChain(const std::string& data_folder);

}  // namespace zorvel::platform
