// A mail cell's view that draws nothing and has no size: what a test of
// one cell behaviour derives from, overriding only the calls it looks at.
#pragma once

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"

namespace readertest {

class QuietCellView : public kvm::MailCellView {
public:
    void bindHeader(const kvm::MailDetailViewModel&) override {}
    void setBodyLoading(bool) override {}
    void setSpinnerShown(bool) override {}
    void loadBody(const zorvel::ReaderMailAddress&) override {}
    void setBodyHeight(double) override {}
    double headerHeight() const override { return 0; }
    double attachmentsHeight() const override { return 0; }
    void applyViewMode(int) override {}
};

}  // namespace readertest
