// `acd::CompositeModel`: several source models shown as one flat list (the
// objects of the first source, then the second's, ...), in one section and
// without group rows. It owns its sources and listens to each; a source's
// delta reaches the composite's delegates shifted by the number of objects
// the sources before it hold.
//
// Always owned by a shared pointer; the composite and its sources belong to
// one thread.
#pragma once

#include <memory>
#include <vector>

#include "acd/model.h"

namespace acd {

class CompositeModel : public Model, public ModelDelegate, public std::enable_shared_from_this<CompositeModel> {
public:
    static std::shared_ptr<CompositeModel> create(const std::vector<std::shared_ptr<Model>>& sources);

    // Unregisters from every current source, keeps the new list and
    // registers with each. Sends nothing.
    virtual void setSourceModels(const std::vector<std::shared_ptr<Model>>& sources);
    std::vector<std::shared_ptr<Model>> sourceModels() const { return sources_; }

    uint32_t numberOfObjects() const override;
    uint32_t numberOfSections() const override { return numberOfObjects() != 0 ? 1 : 0; }
    uint32_t numberOfRowsInSection(uint32_t) const override { return numberOfObjects(); }
    // The row read as a flat number; a row past the last source gives the
    // integer 0.
    ACDVariant objectAtACDIP(ACDIP ip) const override;
    ACDIP acdipForRow(uint32_t row, bool withGroupRows, bool& isGroupRow) const override;
    uint32_t rowForACDIP(ACDIP ip, bool withGroupRows, bool groupRowOfSection) const override;
    ACDVariant groupValueForSection(uint32_t) const override { return ACDVariant(int32_t{0}); }
    void updateACDIPsDirectly(const std::vector<ACDIP>& ips, const std::shared_ptr<Model>& sinceSourceModel) override;

    void acdModelWillChangeContent(Model* model) override;
    void acdModelDidChangeContent(Model* model) override;
    void acdModelWillReset(Model* model) override;
    void acdModelReset(Model* model) override;
    void acdModelWillChangeWithDelta(Model* model, const IndexPathDelta& delta) override;
    void acdModelDidChangeWithDelta(Model* model, const IndexPathDelta& delta) override;

private:
    // The number of objects of the sources before `source` (of all of them
    // when it is not one of them), read now.
    uint32_t offsetOf(const Model* source) const;
    void forwardDelta(Model* source, const IndexPathDelta& delta, bool did);

    std::vector<std::shared_ptr<Model>> sources_;
};

}  // namespace acd
