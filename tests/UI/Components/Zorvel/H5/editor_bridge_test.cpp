// The editor bridge's parts that need no page: colour texts, style codes,
// the files it writes and the inline-image sources each editor keeps.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "UI/Components/Zorvel/H5/kv_base_js_editor.h"
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_sources.h"
#include "UI/Components/Zorvel/H5/wan_web_kit_file.h"
#include "tests/UI/ui_test_app.h"

namespace {

using zorvel::KVBaseJSEditor;

class EditorBridgeTest : public ::testing::Test, public quenrak::test::UiAppFirst {};

TEST_F(EditorBridgeTest, ColourTextsRoundHalvesUp) {
    // Half of 255 is 127.5 and the expected 80 is 128, so a half goes up; plain truncation would
    // give 7F.
    EXPECT_EQ(KVBaseJSEditor::colorText(QColor::fromRgbF(1, 0.5f, 0)), QStringLiteral("#FF8000"));
    EXPECT_EQ(KVBaseJSEditor::colorText(QColor(0, 0, 0)), QStringLiteral("#000000"));
    EXPECT_EQ(KVBaseJSEditor::colorText(QColor(18, 171, 239)), QStringLiteral("#12ABEF"));
    EXPECT_EQ(KVBaseJSEditor::colorText(QColor::fromHsvF(0, 1, 1)), QStringLiteral("#FF0000"));
    // A default-constructed QColor is invalid. It yields no text at all, so a caller can tell it
    // from black, which gives #000000.
    EXPECT_EQ(KVBaseJSEditor::colorText(QColor()), std::nullopt);
}

TEST_F(EditorBridgeTest, StylePropertyCodes) {
    // Names match by exact case: "bold" is 3 but "Bold" is 0, the code shared by names that are
    // not recognised and by the empty name. The codes are not consecutive; they jump from 5 to 10.
    const std::pair<const char*, unsigned> cases[] = {{"fontsize", 1},  {"fontfamily", 2}, {"bold", 3},
                                                      {"italic", 4},    {"underline", 5},  {"forecolor", 10},
                                                      {"Bold", 0},      {"backcolor", 0},  {"", 0}};
    for (const auto& [name, code] : cases) EXPECT_EQ(KVBaseJSEditor::stylePropertyType(QString::fromLatin1(name)), code) << name;
}

TEST_F(EditorBridgeTest, AFileFromTextIsWrittenUnderASafeNameForTheUserAlone) {
    QTemporaryDir caches;
    ASSERT_TRUE(caches.isValid());
    // The given name climbs two folders and ends in a dot file. The path on disk must still land
    // directly in temp under the cache folder, without a leading dot.
    const auto file = zorvel::WANWebKitFile::withData(QStringLiteral("../../.bashrc"), 5, QStringLiteral("hello"),
                                                      caches.path());
    EXPECT_EQ(QFileInfo(file->localPath()).absolutePath(), caches.path() + QStringLiteral("/temp"));
    EXPECT_FALSE(QFileInfo(file->localPath()).fileName().startsWith(QLatin1Char('.')));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(file->localPath()); }, 5000));
    // Existing and being filled are waited for separately, since a file can be seen on disk before
    // its bytes are in it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->contentData() == "hello"; }, 5000));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file->localPath()).constData(), &info), 0);
    // st_mode also carries the file type bits; the 0777 mask leaves just the permissions. The
    // folder below needs 0700 rather than 0600 because its owner must be able to enter it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(file->tempDir()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Only the path is altered: the resource name stays exactly as it was handed in.
    EXPECT_EQ(file->resourceName(), QStringLiteral("../../.bashrc"));
    EXPECT_EQ(file->byteSize(), 5);
    EXPECT_TRUE(file->localUrl().startsWith(QStringLiteral("file://")));
}

TEST_F(EditorBridgeTest, EachEditorServesItsOwnSourcesUntilItIsCleanedUp) {
    auto& registry = zorvel::InlineImageSourceRegistry::shared();
    KVBaseJSEditor first;
    KVBaseJSEditor second;
    const QString key = QStringLiteral("cid:same");
    // Both editors use the same key on purpose. The registry is shared, so the token of each
    // editor's source set is what keeps the two paths apart.
    first.setInlineImageSource({{key, QStringLiteral("file:///tmp/first.png"), true}});
    second.setInlineImageSource({{key, QStringLiteral("file:///tmp/second.png"), true}});
    EXPECT_EQ(registry.sourceURL(first.cidSourceSet()->token(), key).toLocalFile(), QStringLiteral("/tmp/first.png"));
    EXPECT_EQ(registry.sourceURL(second.cidSourceSet()->token(), key).toLocalFile(), QStringLiteral("/tmp/second.png"));

    first.cleanup();
    EXPECT_FALSE(registry.contains(first.cidSourceSet()->token()));
    EXPECT_TRUE(registry.sourceURL(first.cidSourceSet()->token(), key).isEmpty());
    // This lookup takes no token, so it searches what is still registered; with the first editor's
    // set gone, the second one's path is found.
    EXPECT_EQ(registry.sourceURLForCid(key).toLocalFile(), QStringLiteral("/tmp/second.png"));
    // Bound again, it shows its images again.
    first.setJSContext(nullptr);
    // A null context is enough to put the set back into the registry; no page is needed.
    EXPECT_TRUE(registry.contains(first.cidSourceSet()->token()));

    QString token;
    {
        // The token is copied out because the editor dies at the end of this block. No cleanup()
        // is called, so the destructor alone has to take the set out of the registry.
        KVBaseJSEditor gone;
        token = gone.cidSourceSet()->token();
    }
    EXPECT_FALSE(registry.contains(token));
}

// What a drop hands the compose window.
class DropDelegate final : public zorvel::KVBaseJSEditorDelegate {
public:
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool big) override {
        added.push_back({asset->fileName(), asset->byteSize(), big});
    }
    struct Added {
        QString name;
        qint64 size;
        bool big;
        // EXPECT_EQ on the vectors below compares element by element and needs this operator.
        bool operator==(const Added&) const = default;
    };
    std::vector<Added> added;
};

TEST_F(EditorBridgeTest, DroppedFilesGoAsFilesAndDroppedPicturesInline) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The QFile closes when the lambda returns, so the bytes are on disk before a drop asks for
    // the file's size.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString photo = write(QStringLiteral("photo.png"), "12345");
    const QString notes = write(QStringLiteral("notes.txt"), "abc");
    DropDelegate delegate;
    KVBaseJSEditor editor;
    editor.delegate = &delegate;
    QStringList inlined;
    editor.inlineImageFromPath = [&](const QString& path, bool) {
        inlined.push_back(QFileInfo(path).fileName());
        return std::make_shared<zorvel::WANWebKitFile>(QFileInfo(path).fileName(), 5, path);
    };
    editor.didDropFile(photo, true);
    editor.didDropFile(notes, false);
    editor.didDropFile(photo, false);
    // This file was never created. The drop is still reported, with size 0, instead of being
    // swallowed.
    editor.didDropFile(folder.filePath(QStringLiteral("gone.zip")), false);
    EXPECT_EQ(delegate.added, (std::vector<DropDelegate::Added>{{QStringLiteral("photo.png"), 5, true},
                                                                {QStringLiteral("notes.txt"), 3, false},
                                                                {QStringLiteral("photo.png"), 5, false},
                                                                {QStringLiteral("gone.zip"), 0, false}}));
    // Only the picture dropped without the big-attachment flag went inline.
    EXPECT_EQ(inlined, QStringList{QStringLiteral("photo.png")});
    // The inline picture is reported to the delegate like the others and, in addition, leaves one
    // entry in the source set.
    EXPECT_EQ(editor.cidSourceSet()->count(), 1);
}

TEST_F(EditorBridgeTest, WithoutAPageNothingIsAnswered) {
    KVBaseJSEditor editor;
    int answers = 0;
    editor.messageForSend(false, false, [&](const std::optional<zorvel::KVMComposeBodyResult>& result) {
        EXPECT_FALSE(result);
        ++answers;
    });
    editor.getDraftContent([&](const QVariant& value) {
        EXPECT_FALSE(value.isValid());
        ++answers;
    });
    editor.queryInlineImageCids([&](const QStringList& cids) {
        EXPECT_TRUE(cids.isEmpty());
        ++answers;
    });
    // There is no wait before this check, so each of the three callbacks has to run before its
    // call returns, with an empty value. A caller waiting for an answer would otherwise hang when
    // no page is bound.
    EXPECT_EQ(answers, 3);
}

}  // namespace
