// The observer of a list model. Every call names the model that sends it and
// runs on the thread that owns that model.
//
// A change arrives as will-change-content, will-change-with-delta (removed and
// updated index paths still address the old content), did-change-with-delta
// (inserted index paths address the new content), did-change-content. A
// reset arrives as will-reset, reset; everything read before is then stale.
// A delegate must not add or remove delegates of the notifying model from
// inside a notification.
#pragma once

#include "acd/index_path_delta.h"

namespace acd {

class Model;

class ModelDelegate {
public:
    virtual ~ModelDelegate() = default;
    virtual void acdModelWillChangeContent(Model* model) { (void)model; }
    virtual void acdModelDidChangeContent(Model* model) { (void)model; }
    virtual void acdModelWillReset(Model* model) { (void)model; }
    virtual void acdModelReset(Model* model) { (void)model; }
    virtual void acdModelWillChangeWithDelta(Model* model, const IndexPathDelta& delta) {
        (void)model;
        (void)delta;
    }
    virtual void acdModelDidChangeWithDelta(Model* model, const IndexPathDelta& delta) {
        (void)model;
        (void)delta;
    }
};

}  // namespace acd
