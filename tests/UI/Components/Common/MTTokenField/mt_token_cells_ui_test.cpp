// Token cells as drawn: commas and bubbles by style and state, the selected
// fill, the picture zone, the bubble inside the padding; and the token
// array turned into the field's document with the delegate's values.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <memory>

#include "UI/Components/Common/MTTokenField/mt_email_text_attachment.h"
#include "UI/Components/Common/MTTokenField/mt_token_field_tokens.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_attachment.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_object.h"
#include "tests/UI/ui_test_app.h"
#include "tests/support/capture_logger.h"

namespace {

std::shared_ptr<MTTokenTextAttachment> token(const QString& title, unsigned style, bool last = false) {
    auto attachment = std::make_shared<MTTokenTextAttachment>(title);
    attachment->style = style;
    attachment->titleColor = QColor(30, 30, 30);
    attachment->setIsLast(last);
    return attachment;
}

QImage pictureOf(QColor color) {
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class TokenCellTest : public ::testing::Test {
protected:
    void SetUp() override { quenrak::test::uiApp(); }
};

TEST_F(TokenCellTest, CommaAndBubbleFollowStyleAndState) {
    struct Case {
        unsigned style;
        bool last, hovered, selected;
        bool comma, bubble;
    };
    const std::vector<Case> cases = {
        {0, false, false, false, true, false}, {0, true, false, false, false, false},
        {0, false, true, false, false, true},  {0, false, false, true, false, true},
        {1, false, false, false, false, false}, {1, false, true, false, false, true},
        {7, false, false, false, false, false}, {2, false, false, false, false, true},
        {3, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " last " << c.last << " hovered " << c.hovered
                                        << " selected " << c.selected);
        auto t = token("Ann", c.style, c.last);
        t->setHighlighted(c.hovered);
        t->setSelected(c.selected);
        EXPECT_EQ(t->attachmentCell().displayedTitle(), c.comma ? "Ann," : "Ann");
        EXPECT_EQ(t->attachmentCell().shouldDrawBackground(), c.bubble);
    }
}

TEST_F(TokenCellTest, BubbleGeometryFollowsPaddingPictureAndCell) {
    auto plain = token("Ann", 2);
    const QRectF bubble = plain->attachmentCell().pathRectWithCellFrame(QRectF(10, 40, 80, 22));
    EXPECT_DOUBLE_EQ(bubble.top(), 41);
    EXPECT_DOUBLE_EQ(bubble.bottom(), 61);
    plain->tokenPadding = QSizeF(2.5, 4);
    const QRectF lower = plain->attachmentCell().pathRectWithCellFrame(QRectF(10, 40, 80, 22));
    EXPECT_DOUBLE_EQ(lower.top(), 44);
    EXPECT_DOUBLE_EQ(lower.height(), 20);

    auto pictured = token("Ann", 2);
    pictured->attachImage = pictureOf(Qt::black);
    EXPECT_DOUBLE_EQ(pictured->attachmentCell().pathRectWithCellFrame(QRectF(0, 0, 80, 22)).width(),
                     bubble.width() + 20);
    EXPECT_DOUBLE_EQ(pictured->attachmentCell().cellSize().width() - plain->attachmentCell().cellSize().width(), 20);
    EXPECT_GE(plain->attachmentCell().cellSize().height(), 22);
}

// A token's bottom edge stands below the baseline by its padding and
// margin heights; its title room is inset by padding and both margins.
TEST_F(TokenCellTest, BaselineOffsetTitleRoomAndDescription) {
    struct Case {
        QSizeF padding, margin;
        double offset;
    };
    for (const Case& c : {Case{{2.5, 1}, {9.5, 0}, -1}, Case{{8, 1}, {12, 3}, -4}, Case{{4, 0}, {4, 1}, -1}}) {
        auto t = token("Ann", 2);
        t->tokenPadding = c.padding;
        t->titleMargin = c.margin;
        EXPECT_EQ(t->attachmentCell().cellBaselineOffset(), QPointF(0, c.offset));
    }
    // An address token keeps its own padding height (2) under any field.
    EmailTextAttachment address(QStringLiteral("Ann"));
    address.tokenPadding = QSizeF(8, 1);
    address.titleMargin = QSizeF(12, 3);
    EXPECT_EQ(address.attachmentCell().cellBaselineOffset(), QPointF(0, -5));

    auto plain = token("Ann", 2);
    EXPECT_EQ(plain->attachmentCell().titleRectForBounds(QRectF(0, 0, 100, 22)), QRectF(21.5, 1, 57, 20));
    // Narrow bounds widen to their height plus both margins first.
    EXPECT_EQ(plain->attachmentCell().titleRectForBounds(QRectF(0, 0, 10, 30)).width(), 30 + 19 - 2 * 21.5);
    plain->attachImage = pictureOf(Qt::black);
    EXPECT_EQ(plain->attachmentCell().titleRectForBounds(QRectF(0, 0, 100, 22)), QRectF(41.5, 1, 17, 20));

    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<EmailTextAttachment 0x[0-9a-f]+ Title: Ann \\| cell: "
                                                  "<MTTokenTextAttachmentCell 0x[0-9a-f]+>>$"))
                    .match(address.description())
                    .hasMatch())
        << address.description().toStdString();
}

// In the field's document a token is laid out whole in its line: the line
// is as tall as the token, which stands on the line's bottom, so that the
// part of it below the typed text's baseline is the line's descent, and
// the document (2 px at each side of a line, none above or below) is as
// tall as its lines. Its bubble is drawn inside the line.
TEST_F(TokenCellTest, ATokenIsLaidOutWholeInItsLine) {
    QTextDocument document;
    QFont font = document.defaultFont();
    font.setPixelSize(13);
    document.setDefaultFont(font);
    MTTokenTextObject::install(&document);
    auto t = token("Ann", 2);
    t->titleMargin = QSizeF(9.5, 3);
    const double height = t->attachmentCell().cellSize().height();
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("to gy "));
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), MTTokenTextObject::formatFor(t));
    document.setTextWidth(300);
    QImage canvas(300, 60, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    document.drawContents(&painter);
    painter.end();
    const QTextLine line = document.begin().layout()->lineAt(0);
    EXPECT_EQ(line.height(), height);
    EXPECT_GT(line.descent(), QFontMetricsF(font).descent());
    EXPECT_EQ(document.size().height(), height);
    EXPECT_EQ(document.begin().layout()->position(), QPointF(2, 0));
    // The bubble's rows: from the padding height, 2 px shorter than the token.
    int highest = -1, lowest = -1;
    const QRgb fill = t->attachmentCell().color().rgb();
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (canvas.pixel(x, y) != fill) continue;
            if (highest < 0) highest = y;
            lowest = y;
        }
    }
    ASSERT_GE(lowest, 0);
    EXPECT_EQ(highest, 1);
    EXPECT_EQ(lowest + 1, height - 2 + 1);

    // A field's document, made anew for every token array, keeps no room
    // above or below either.
    MTTokenFieldTokens field;
    field.font = font;
    field.titleMargin = QSizeF(9.5, 3);
    for (const QVariantList& tokens : {QVariantList{QStringLiteral("Ann")}, QVariantList{QStringLiteral("Bob")}}) {
        field.setTokenArray(tokens, true);
        field.document().setTextWidth(300);
        EXPECT_EQ(field.document().size().height(), field.attachments()[0]->attachmentCell().cellSize().height());
    }
}

// Four styles, three tokens each: the first hovered, the second selected,
// the third with a picture; the picture zone and the selected fill are
// read back from the pixels.
TEST_F(TokenCellTest, DrawnCellsShowFillsAndPictureZone) {
    const int cellHeight = 22, rowHeight = 30;
    QImage canvas(420, 4 * rowHeight, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    QRectF selectedFrame, pictureFrame;
    for (unsigned style = 0; style < 4; ++style) {
        double x = 4;
        for (int i = 0; i < 3; ++i) {
            auto t = token(QStringList{"Ann Lee", "Bo Chen", "Cy Ma"}[i], style, i == 2);
            t->setHighlighted(i == 0);
            t->setSelected(i == 1);
            if (i == 2) t->attachImage = pictureOf(QColor(20, 120, 20));
            const QSizeF size = t->attachmentCell().cellSize();
            const QRectF frame(x, style * rowHeight + 4, size.width(), cellHeight);
            t->attachmentCell().drawWithFrame(painter, frame);
            if (style == 0 && i == 1) selectedFrame = frame;
            if (style == 2 && i == 2) pictureFrame = frame;
            x += size.width() + 6;
        }
    }
    painter.end();
    quenrak::test::saveScreenshot(canvas, "token-cells.png");

    // Inside the selected bubble, left of its title.
    EXPECT_EQ(canvas.pixelColor(int(selectedFrame.x() + 4), int(selectedFrame.y() + 11)).rgb(),
              QColor(58, 145, 252).rgb());
    // The picture zone right of the picture, and the picture itself.
    EXPECT_EQ(canvas.pixelColor(int(pictureFrame.x() + 18), int(pictureFrame.y() + 11)).rgb(),
              QColor(255, 160, 51).rgb());
    EXPECT_EQ(canvas.pixelColor(int(pictureFrame.x() + 10), int(pictureFrame.y() + 11)).rgb(),
              QColor(20, 120, 20).rgb());
}

// An address token has a blue of its own when selected (54, 144, 255),
// not the plain token's (58, 145, 252): read back from the pixels.
TEST_F(TokenCellTest, ASelectedAddressTokenIsFilledWithTheAddressBlue) {
    QImage canvas(200, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    EmailTextAttachment address(QStringLiteral("Ann Lee"));
    address.style = 3;
    address.setSelected(true);
    const QRectF frame(4, 4, address.attachmentCell().cellSize().width(), 22);
    address.attachmentCell().drawWithFrame(painter, frame);
    painter.end();
    EXPECT_EQ(address.selectedColor(), QColor(54, 144, 255));
    EXPECT_EQ(canvas.pixelColor(int(frame.x() + 3), int(frame.y() + 11)).rgb(), QColor(54, 144, 255).rgb());
}

class RecordingDelegate : public MTTokenFieldDelegate {
public:
    std::optional<unsigned> styleForToken(MTTokenFieldTokens&, const QVariant& token) override {
        if (!answersStyle) return std::nullopt;
        return token.toString() == "b@x.example" ? std::optional<unsigned>(2) : std::nullopt;
    }
    bool willChangeTokens(MTTokenFieldTokens&, const QVariantList&) override {
        notices << "will";
        return true;
    }
    bool didChangeTokens(MTTokenFieldTokens&, const QVariantList&) override {
        notices << "did";
        return true;
    }
    bool answersStyle = true;
    QStringList notices;
};

TEST_F(TokenCellTest, TokenArrayBecomesTheDocument) {
    MTTokenFieldTokens field;
    RecordingDelegate delegate;
    field.delegate = &delegate;
    field.tokenStyle = 1;
    const QVariantList tokens = {"a@x.example", "b@x.example", "c@x.example"};
    field.setTokenArray(tokens, false);
    auto shown = field.attachments();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(field.document().toPlainText(), QString(3, QChar::ObjectReplacementCharacter));
    EXPECT_EQ(shown[0]->attachmentCell().style(), 1u);
    EXPECT_EQ(shown[1]->attachmentCell().style(), 2u);
    EXPECT_FALSE(shown[1]->isLast());
    EXPECT_TRUE(shown[2]->isLast());
    // Zero margin and padding and a tiny radius leave the token's defaults.
    EXPECT_EQ(shown[0]->attachmentCell().titleMargin(), QSizeF(9.5, 0));
    EXPECT_EQ(shown[0]->attachmentCell().tokenPadding(), QSizeF(2.5, 1));
    EXPECT_DOUBLE_EQ(shown[0]->attachmentCell().cornerRadius(), 5.5);

    // The held array again: no rebuild, unless forced; notices still sent.
    field.textViewDidChangeTokens(field.tokenArray());
    EXPECT_EQ(field.attachments()[0], shown[0]);
    EXPECT_EQ(delegate.notices, (QStringList{"will", "did"}));
    field.setTokenArray(field.tokenArray(), true);
    EXPECT_NE(field.attachments()[0], shown[0]);
    EXPECT_EQ(field.textViewMenuForToken(tokens[0], 0), nullptr);
}

TEST_F(TokenCellTest, ObjectsWithoutATitleAreSkippedAndLogged) {
    MTTokenFieldTokens field;
    quenrak::test::ScopedCaptureLogger log;
    field.setTokenArray({"a@x.example", 42, "c@x.example"}, false);
    ASSERT_EQ(field.attachments().size(), 2);
    EXPECT_EQ(field.tokenArray().size(), 3);
    EXPECT_TRUE(field.attachments()[1]->isLast());
    quenrak::test::CaptureLogger::flush();
    EXPECT_TRUE(log->contains("can't get token title delegate = "));

    // A skipped last object leaves no token flagged as last.
    field.setTokenArray({"a@x.example", 42}, false);
    ASSERT_EQ(field.attachments().size(), 1);
    EXPECT_FALSE(field.attachments()[0]->isLast());
}

}  // namespace
