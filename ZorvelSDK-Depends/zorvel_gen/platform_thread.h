// A serial execution context made by the injected thread factory.
//
// Tasks run one at a time in the order posted. Any thread may post. Per-thread
// values are written only from the thread itself (writes from elsewhere are
// ignored) and may be read from anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ZorvelSDK-Depends/export.h"
#include "ZorvelSDK-Depends/zorvel_gen/thread_type.h"

namespace zorvel_gen {

class ZORVEL_EXPORT PlatformThread {
public:
    virtual ~PlatformThread() = default;

    // Runs `task` on this thread and returns once it has returned. Called on
    // the thread itself it runs the task at once rather than deadlock.
    virtual void DispatchSync(const std::function<void()>& task) = 0;
    // Queues `task` behind everything posted before it and returns at once.
    // An empty function runs as nothing. The id carries no meaning.
    virtual int32_t DispatchAsync(const std::function<void()>& task) = 0;
    // May drop a task that has not started; callers never rely on it.
    virtual void CancelTask(int32_t task_id) = 0;

    virtual ThreadType type() = 0;
    virtual std::string name() = 0;
    // True while the caller is running a task of this thread (for the main
    // thread: while it runs on the main thread).
    virtual bool IsCurrentThread() = 0;

    virtual void set_value(const std::string& value, const std::string& key) = 0;
    // Stores the old value, "\n" and `value`; just `value` when none was held.
    virtual void append_value(const std::string& value, const std::string& key) = 0;
    virtual std::string value_for_key(const std::string& key) = 0;
};

}  // namespace zorvel_gen
