// The root interface of everything the list framework and the database layer
// hold by pointer: models, key-value objects, database handles. It carries no
// operations beyond a virtual destructor, so that any of them can be owned
// through a pointer to this base.
#pragma once

class IACDUnknown {
public:
    virtual ~IACDUnknown() = default;
};
