// The editor page's native side without a page: the template and its six
// values, the wrapper a body read back loses, the style sheets the page may
// read and the addresses a filled page is served at.
#include <gtest/gtest.h>

#include <QUrl>

#include "UI/Mail/Compose/compose_editor_view.h"
#include "UI/Mail/Compose/editor_page.h"

namespace {

using compose::ComposeEditorView;
using compose::EditorPageKind;
using compose::EditorPageRegistry;
using compose::MarkdownHelper;

// Slots take the values from left to right. Values that run out leave their slots empty, so three
// slots with one value give "only" and two spaces. "%%" becomes one percent sign, and a lone "%"
// stays as it is.
TEST(EditorPageTest, TemplateSlotsFillInOrderInOnePass) {
    const struct {
        const char* text;
        QStringList values;
        const char* filled;
    } cases[] = {
        {"<%@|%@|%@>", {"a", "b", "c"}, "<a|b|c>"},
        // A value that itself holds a slot is not filled again.
        {"%@-%@", {"%@", "x"}, "%@-x"},
        {"100%% %@", {"v"}, "100% v"},
        {"%@ %@ %@", {"only"}, "only  "},
        {"no slots %", {"v"}, "no slots %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compose::fillTemplate(QString::fromUtf8(c.text), c.values), QString::fromUtf8(c.filled)) << c.text;
    }
}

TEST(EditorPageTest, EachPageHasSixSlotsAndItsValuesCannotLeaveTheirPlace) {
    for (const EditorPageKind kind : {EditorPageKind::Default, EditorPageKind::Mail, EditorPageKind::Signature}) {
        // Held by reference so that the address can be compared below: a second call has to return
        // the same object, not an equal copy.
        const QString& text = compose::editorPageTemplate(kind);
        ASSERT_FALSE(text.isEmpty()) << compose::editorPageFile(kind).toStdString();
        // The count has to match the number of values the filler supplies: a slot too many would
        // end up empty, and one too few would shift later values into the wrong places.
        EXPECT_EQ(text.count(QStringLiteral("%@")), 6) << compose::editorPageFile(kind).toStdString();
        // Read once: the same text object every time.
        EXPECT_EQ(&compose::editorPageTemplate(kind), &text);
    }

    // Each value set here tries to break out of the spot it is written to: a quote and a tag for
    // the attributes, a closing style tag for the CSS.
    compose::EditorTemplateValues values;
    values.language = QStringLiteral("zh-Hans\"><b>");
    values.fontCss = QStringLiteral("color:#494F50;font-size:14px;font-family:'Evil}</style><b>'");
    values.toolList = QStringLiteral("bold \"italic\"");
    values.placeholder = QStringLiteral("Write <here> & now");
    const QString page = compose::fillEditorTemplate(compose::editorPageTemplate(EditorPageKind::Mail), values);
    EXPECT_TRUE(page.contains(QStringLiteral("lang=\"zh-Hans&quot;&gt;&lt;b&gt;\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"compose_high_sierra.css\"")));
    // The CSS value is cleaned by dropping characters, not by entities, which a style element
    // would not decode. From "Evil}</style><b>" the brace and angle brackets go, leaving
    // "Evil/styleb".
    EXPECT_TRUE(page.contains(QStringLiteral("font-family:'Evil/styleb'")));
    EXPECT_FALSE(page.contains(QStringLiteral("</style><b>")));
    EXPECT_TRUE(page.contains(QStringLiteral("data-tools=\"bold &quot;italic&quot;\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("data-placeholder=\"Write &lt;here&gt; &amp; now\"")));
    // The test fills in only four values, so this also shows that the slots it did not set were
    // used up.
    EXPECT_FALSE(page.contains(QStringLiteral("%@")));
}

// The wrapper is recognised by its id, on a span or a div, whatever other attributes it has. Outer
// white space goes even when there is no wrapper, as the plain paragraph shows, while a different
// id leaves the element untouched.
TEST(EditorPageTest, UnwrapRemovesOnlyTheEditorsOuterElement) {
    const struct {
        const char* html;
        const char* unwrapped;
    } cases[] = {
        {"  <span id=\"mailbox-conversation\" style=\"color:red\">short</span>  \n", "short"},
        {"<div id=\"mailbox-conversation\" style=\"font-size:14px\"><p>a</p><p>b</p></div>", "<p>a</p><p>b</p>"},
        {"<span id=\"mailbox-conversation\"><b>bold</b></span>", "<b>bold</b>"},
        {"  <p>plain</p>  ", "<p>plain</p>"},
        {"<div id=\"other\">kept</div>", "<div id=\"other\">kept</div>"},
        // The opening without its closing element is no wrapper.
        {"<div id=\"mailbox-conversation\">open", "<div id=\"mailbox-conversation\">open"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComposeEditorView::unwrapEditor(QString::fromUtf8(c.html)), QString::fromUtf8(c.unwrapped))
            << c.html;
    }
}

TEST(EditorPageTest, LoadCssGivesTheSheetWithoutItsFirstCommentAndNothingOutsideTheFolder) {
    EXPECT_EQ(MarkdownHelper::withoutFirstComment(QStringLiteral("/* a */x/* b */y")), QStringLiteral("x/* b */y"));
    EXPECT_EQ(MarkdownHelper::withoutFirstComment(QStringLiteral("x /* open")), QStringLiteral("x /* open"));
    EXPECT_EQ(MarkdownHelper::withoutFirstComment(QStringLiteral("plain")), QStringLiteral("plain"));

    const QVariant sheet = MarkdownHelper::styleSheetText(QStringLiteral("compose_high_sierra.css"));
    // A sheet that was found comes back as a string, while a refused name gives a null variant, so
    // the caller can tell failure from an empty sheet.
    ASSERT_EQ(sheet.typeId(), QMetaType::QString);
    EXPECT_FALSE(sheet.toString().contains(QStringLiteral("/*")));
    EXPECT_TRUE(sheet.toString().contains(QStringLiteral("#editor")));
    // Names with a folder part are refused even where the path might lead back to a real sheet;
    // only a bare file name of an existing sheet is accepted.
    for (const char* name : {"../compose/compose_high_sierra.css", "compose/compose_high_sierra.css",
                             "..\\compose_high_sierra.css", "missing.css", ""}) {
        EXPECT_TRUE(MarkdownHelper::styleSheetText(QString::fromUtf8(name)).isNull()) << name;
    }
}

// Scheme, host, file name and the w token all have to match what was put in. The cases change one
// of these at a time, so a failure points at the part that was not compared.
TEST(EditorPageTest, AFilledPageIsServedOnlyAtItsOwnAddress) {
    EditorPageRegistry registry;
    registry.put(QStringLiteral("t1"), QStringLiteral("mail_compose.html"), QStringLiteral("<p>one</p>"));
    const struct {
        const char* url;
        bool served;
    } cases[] = {
        {"quenrak://pages/compose/mail_compose.html?w=t1", true},
        {"quenrak://pages/compose/compose.html?w=t1", false},
        {"quenrak://pages/compose/mail_compose.html?w=t2", false},
        {"quenrak://pages/compose/mail_compose.html", false},
        {"quenrak://mail/compose/mail_compose.html?w=t1", false},
        {"https://pages/compose/mail_compose.html?w=t1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registry.pageFor(QUrl(QString::fromUtf8(c.url))).has_value(), c.served) << c.url;
    }
    EXPECT_EQ(compose::editorPageUrl(QStringLiteral("mail_compose.html"), QStringLiteral("t1")),
              QUrl(QStringLiteral("quenrak://pages/compose/mail_compose.html?w=t1")));
    // Once its token is removed, the address that worked above finds no page.
    registry.remove(QStringLiteral("t1"));
    EXPECT_FALSE(registry.pageFor(QUrl(QStringLiteral("quenrak://pages/compose/mail_compose.html?w=t1"))));
}

}  // namespace
