#pragma once

#include <memory>
#include <string>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"

namespace zorvel_gen {

class ZORVEL_EXPORT PlatformThreadFactory {
public:
    virtual ~PlatformThreadFactory() = default;

    // Every call makes a distinct context; two calls with one name give two
    // independent serial contexts. Type MAIN stands for the main thread.
    virtual std::shared_ptr<PlatformThread> CreateThread(const std::string& name, ThreadType type) = 0;
    virtual bool IsMainThread() = 0;
    // The platform thread whose task the caller runs; empty outside every
    // platform thread. On the main thread: the MAIN object made last.
    virtual std::shared_ptr<PlatformThread> current_thread() = 0;
};

}  // namespace zorvel_gen
