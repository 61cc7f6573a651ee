// `acd::Model`: the protocol every list model speaks. A model presents
// objects in sections and rows, answers counts and objects by index path and
// tells its delegates about every change, either as a reset or as an
// `IndexPathDelta`.
//
// Models hold their delegates weakly, in the order they were added; whoever
// shows a model holds it strongly, so a chain of models is owned from the
// top. A model, its delegate list and its notifications belong to one thread
// (the thread that owns the model); nothing here is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "acd/index_path_delta.h"
#include "acd/model_delegate.h"
#include "acd/values/acd_variant.h"
#include "acd/values/iacd_unknown.h"

namespace acd {

class Model : public IACDUnknown {
public:
    Model() = default;
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;
    ~Model() override = default;

    // Tells every live delegate will-reset then reset (both to one delegate
    // before the next), then drops the entries whose delegates are gone.
    virtual void reset();
    // Appends the delegate unless it is already registered.
    virtual void addDelegate(const std::shared_ptr<ModelDelegate>& delegate);
    // Removes the delegate and every entry whose delegate is gone; a null
    // pointer changes nothing.
    virtual void removeDelegate(const std::shared_ptr<ModelDelegate>& delegate);

    virtual uint32_t numberOfSections() const { return 0; }
    virtual uint32_t numberOfRowsInSection(uint32_t section) const {
        (void)section;
        return 0;
    }
    virtual uint32_t numberOfObjects() const;
    virtual bool hasObjects() const;
    // The index path shown at a table row. With group rows a table shows one
    // row with the group value before each section. The base covers a model
    // with one section.
    virtual ACDIP acdipForRow(uint32_t row, bool withGroupRows, bool& isGroupRow) const;
    // The table row of an index path, or of its section's group row when
    // groupRowOfSection is set.
    virtual uint32_t rowForACDIP(ACDIP ip, bool withGroupRows, bool groupRowOfSection) const;
    virtual ACDVariant objectAtACDIP(ACDIP ip) const {
        (void)ip;
        return ACDVariant();
    }
    // The object at the last row of the last section with rows, or null.
    virtual ACDVariant lastObject() const;
    virtual ACDVariant groupValueForSection(uint32_t section) const {
        (void)section;
        return ACDVariant(int32_t{0});
    }
    // Announces, without changing content, that the objects at these index
    // paths (of this model) should be shown again. With `sinceSourceModel`
    // empty or this model the announcement starts here; a proxy maps it down
    // to the model named, from where it climbs back up the chain.
    virtual void updateACDIPsDirectly(const std::vector<ACDIP>& ips, const std::shared_ptr<Model>& sinceSourceModel);

    // How many delegate entries there are, live or not.
    size_t delegateEntryCount() const { return delegates_.size(); }

protected:
    // The change notification every model sends around one change: each
    // live delegate gets will-change-content then will-change-with-delta,
    // `apply` runs, then each gets did-change-with-delta then
    // did-change-content. Dead entries are skipped, not removed.
    void notifyChange(const IndexPathDelta& delta, const std::function<void()>& apply);
    // One notification to every live delegate, in order. The list is copied
    // first so that a delegate released meanwhile is simply skipped.
    void forEachDelegate(const std::function<void(ModelDelegate&)>& call) const;

private:
    std::vector<std::weak_ptr<ModelDelegate>> delegates_;
};

}  // namespace acd
