// The cancel handle of an asynchronous operation. `cancel` asks the work to
// stop; `isCancel` tells whether that was asked. Both may be called from any
// thread.
#pragma once

namespace zorvel_gen {

class ICancel {
public:
    virtual ~ICancel() = default;

    virtual void cancel() = 0;
    virtual bool isCancel() = 0;
};

}  // namespace zorvel_gen
