// The token of an address, the kind every token field of the application
// builds: a fixed look (padding (4, 2), radius 4, blue boxes, grey or dark
// titles by style) whatever the field or its delegate ask, and a warning
// for an address outside the signed-in user's company domains: orange
// title in style 1, an orange zone with an exclamation mark in styles 2
// and 3, and a second tooltip line. With nobody signed in no address is
// foreign. A value that is not an address is drawn with a red title.
// GUI thread.
#pragma once

#include "UI/Components/Common/MTTokenField/mt_token_text_attachment.h"

class EmailTextAttachment : public MTTokenTextAttachment {
public:
    using MTTokenTextAttachment::MTTokenTextAttachment;

    bool isForeignAddress = false;
    // A value that is no address at all: its title is drawn red in every
    // style, so that the user sees which one will not be sent to.
    bool isInvalidAddress = false;

    QColor normalColor() const override;
    QColor selectedColor() const override { return QColor(54, 144, 255); }
    std::optional<QSizeF> tokenPaddingAnswer() const override { return QSizeF(4, 2); }
    std::optional<double> cornerRadiusAnswer() const override { return 4.0; }
    std::optional<QColor> titleColorAnswer() const override;
    QImage attachImageAnswer() const override;
    QString toolTip() const override;
    void setValue(const QString& text) override;
    QString className() const override { return QStringLiteral("EmailTextAttachment"); }

protected:
    std::shared_ptr<MTTokenTextAttachment> makeSameKind(const QString& title) const override {
        return std::make_shared<EmailTextAttachment>(title);
    }

private:
    mutable QImage warningImage_;
};
