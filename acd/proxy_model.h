// `acd::ProxyModel`: a model that answers through a source model and passes
// the source's notifications on to its own delegates. It holds its source
// strongly and registers with it as a (weakly held) delegate.
//
// Always owned by a shared pointer. Lives on the thread of its source.
#pragma once

#include <memory>

#include "acd/model.h"

namespace acd {

class ProxyModel : public Model, public ModelDelegate, public std::enable_shared_from_this<ProxyModel> {
public:
    ProxyModel() = default;
    ~ProxyModel() override = default;

    // Unregisters from the old source, keeps the new one and registers with
    // it. Sends nothing: whoever changes the source reloads what shows the
    // proxy. A proxy that is not owned by a shared pointer cannot register;
    // then nothing changes and an error is logged.
    virtual void setSourceModel(const std::shared_ptr<Model>& source);
    std::shared_ptr<Model> sourceModel() const { return source_; }

    // The index path of the object at `ip` (of this proxy) in `model`, a model
    // of the chain below; the invalid index path when `model` is not in it.
    virtual ACDIP acdipInSourceModel(ACDIP ip, const std::shared_ptr<Model>& model) const;
    // The source index path of the object at `ip`. The base maps one to one.
    virtual ACDIP mapToSource(ACDIP ip) const { return ip; }

    uint32_t numberOfSections() const override;
    uint32_t numberOfRowsInSection(uint32_t section) const override;
    uint32_t numberOfObjects() const override;
    ACDIP acdipForRow(uint32_t row, bool withGroupRows, bool& isGroupRow) const override;
    uint32_t rowForACDIP(ACDIP ip, bool withGroupRows, bool groupRowOfSection) const override;
    ACDVariant objectAtACDIP(ACDIP ip) const override;
    ACDVariant groupValueForSection(uint32_t section) const override;
    void updateACDIPsDirectly(const std::vector<ACDIP>& ips, const std::shared_ptr<Model>& sinceSourceModel) override;

    // Forwarded to the own delegates with this proxy as the model and the
    // very same delta.
    void acdModelWillChangeContent(Model* model) override;
    void acdModelDidChangeContent(Model* model) override;
    void acdModelWillReset(Model* model) override;
    void acdModelReset(Model* model) override;
    void acdModelWillChangeWithDelta(Model* model, const IndexPathDelta& delta) override;
    void acdModelDidChangeWithDelta(Model* model, const IndexPathDelta& delta) override;

protected:
    std::shared_ptr<Model> source_;
};

}  // namespace acd
