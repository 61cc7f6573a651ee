#include "driver/task/am_x_task.h"

namespace wan {

const char* AMXTask::className() { return "AMXTask"; }

void AMXTask::process() {
    if (processFunction) {
        processFunction();
    } else {
        AMBaseTask::process();
    }
}

AMSimpleAsyncTask::AMSimpleAsyncTask() {
    // The success callback is read when the function runs, so that the
    // queue's wrapper, installed after construction, is the one called.
    processFunction = [this] {
        if (successCallback) successCallback();
    };
}

}  // namespace wan
