// A conversation cell with no content and no size: what a test passes as
// the cell a controller names to its delegate or its pane, which only pass
// it on or look it up.
#pragma once

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_table.h"

namespace readertest {

class QuietDetailCell : public kvm::ConversationDetailCell {
public:
    void setupWithViewModel(const std::shared_ptr<kvm::MailDetailViewModel>&, uint32_t, double, int) override {}
    std::shared_ptr<kvm::MailDetailViewModel> viewModel() const override { return nullptr; }
    void setKeywordToHighlight(const std::optional<QString>&) override {}
    void prepareForReuse() override {}
    uint32_t row() const override { return 0; }
    double frameHeight() const override { return 0; }
    std::optional<double> actionButtonsBottom() const override { return std::nullopt; }
    double bodyTop() const override { return 0; }
    void setSelectionAreaCallback(std::function<void(const QRectF&)>) override {}
};

}  // namespace readertest
