// Ready-made tasks that run a function object.
//
// AMXTask runs `processFunction`, which must finish the task itself (through
// `complete` or the callbacks); without one it succeeds at once.
// AMSimpleAsyncTask starts with a function that just succeeds: a marker that
// succeeds as soon as its queue starts it, unless the owner replaces the
// function with work of its own.
#pragma once

#include <functional>

#include "driver/task/am_base_task.h"

namespace wan {

class AMXTask : public AMBaseTask {
public:
    const char* className() override;
    void process() override;

    std::function<void()> processFunction;
};

class AMSimpleAsyncTask : public AMXTask {
public:
    AMSimpleAsyncTask();
};

}  // namespace wan
