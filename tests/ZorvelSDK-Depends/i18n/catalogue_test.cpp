/*
 * Tests gettext MO catalogues at two levels: MO parses bytes or a file into entries and picks
 * plural forms, and I18nUtils keeps one MO per domain in a process-wide instance and falls back to
 * the source text when a lookup finds nothing. The fixture holds the same catalogue in both byte
 * orders, and most lookups expect its strings. Later tests cut, damage or build catalogues in
 * memory to pin what the parser refuses. The fixture class destroys the instance around each test,
 * so domains do not carry over.
 */
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/i18n/i18n_utils.h"
#include "ZorvelSDK-Depends/i18n/mo.h"
#include "tests/support/temp_dir.h"
#include "quenrak_test_paths.h"

namespace {

using I18N::I18nUtils;
using I18N::MO;

const std::string kFixtures = QUENRAK_TEST_CATALOGUES;
const std::string kLittle = kFixtures + "/catalogue-little.mo";
const std::string kBig = kFixtures + "/catalogue-big.mo";

std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Selects form 0 for any number, as suits a language with a single plural form.
const I18N::PluralFunction kAlwaysZero = [](int) { return 0; };

// Each test starts from an empty process-wide instance.
class CatalogueTest : public testing::Test {
protected:
    void SetUp() override { I18nUtils::destroyInstance(); }
    void TearDown() override { I18nUtils::destroyInstance(); }
    // Fetched anew on each call, because a test may destroy the instance midway; the next call
    // then gets a new, empty one.
    static I18nUtils& i18n() { return *I18nUtils::getInstance(); }
};

// What a catalogue holds, in a form that compares.
std::vector<std::string> describe(const MO& mo) {
    std::vector<std::string> lines{"header=" + mo.getHeader()};
    for (const auto& [key, entry] : mo.getEntries()) {
        std::string line = key + "|" + entry.getSingular() + "|" + entry.getPlural() + "|" + entry.getContext();
        for (const auto& translation : entry.getTranslations()) line += "|" + translation;
        lines.push_back(line);
    }
    // Sorted so that the comparison does not depend on the order in which each catalogue iterates
    // its entries.
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST_F(CatalogueTest, BothByteOrdersGiveTheSameCatalogue) {
    const MO little(kLittle, MO::DEFAULT_PLURAL_EXPRESSION, 2);
    const MO big(kBig, MO::DEFAULT_PLURAL_EXPRESSION, 2);
    ASSERT_TRUE(little.isLoaded());
    ASSERT_TRUE(big.isLoaded());
    // Guards the test itself: with two identical files the comparison below would say nothing
    // about byte order.
    EXPECT_NE(readBytes(kLittle), readBytes(kBig));
    EXPECT_EQ(describe(little), describe(big));
    EXPECT_EQ(little.getEntries().size(), 7u);
    EXPECT_NE(little.getHeader().find("Plural-Forms: nplurals=2; plural=(n != 1);"), std::string::npos);

    // The key is the context, the byte 0x04 and the singular, so the same word can have one
    // translation per context.
    const auto& open = little.getEntries().at(std::string("toolbar") + '\x04' + "Open");
    EXPECT_EQ(open.getSingular(), "Open");
    EXPECT_EQ(open.getPlural(), "Open all");
    EXPECT_EQ(open.getContext(), "toolbar");
    EXPECT_FALSE(open.getIsPural());
    EXPECT_EQ(open.getTranslations(), (std::vector<std::string>{"打开", "全部打开"}));
}

TEST_F(CatalogueTest, LookupsInEitherByteOrder) {
    // The second pass loads into the same domain and replaces the first catalogue.
    for (const auto& path : {kLittle, kBig}) {
        SCOPED_TRACE(path);
        i18n().addMO(path, MO::DEFAULT_PLURAL_EXPRESSION, 2, "mail");
        EXPECT_EQ(i18n().gettext("File", "mail"), "文件");
        EXPECT_EQ(i18n().xgettext("File", "menu", "mail"), "文件菜单");
        // A context without an entry does not fall back to the entry without context: the source
        // text comes back, although plain File has a translation.
        EXPECT_EQ(i18n().xgettext("File", "toolbar", "mail"), "File");
        EXPECT_EQ(i18n().gettext("Open", "mail"), "Open");  // exists only with its context
        EXPECT_EQ(i18n().gettext("Missing", "mail"), "Missing");
        EXPECT_EQ(i18n().gettext("File", "other"), "File");

        EXPECT_EQ(i18n().ngettext("One new mail", "Several new mails", 1, "mail"), "一封新邮件");
        // The default expression treats only 1 as singular, so 5 and 0 both select form 1.
        EXPECT_EQ(i18n().ngettext("One new mail", "Several new mails", 5, "mail"), "多封新邮件");
        EXPECT_EQ(i18n().ngettext("One new mail", "Several new mails", 0, "mail"), "多封新邮件");
        EXPECT_EQ(i18n().nxgettext("Open", "Open all", 1, "toolbar", "mail"), "打开");
        EXPECT_EQ(i18n().nxgettext("Open", "Open all", 2, "toolbar", "mail"), "全部打开");
        // Without its context the entry is not found, and the source text is chosen by number: 2
        // gives the plural.
        EXPECT_EQ(i18n().ngettext("Open", "Open all", 2, "mail"), "Open all");
        // A form the entry does not have falls back by n.
        EXPECT_EQ(i18n().ngettext("Single form", "Single forms", 3, "mail"), "Single forms");
        EXPECT_EQ(i18n().ngettext("Single form", "Single forms", 1, "mail"), "单一形式");
    }
}

TEST_F(CatalogueTest, TheApplicationsSinglePluralForm) {
    i18n().addMO(kLittle, kAlwaysZero, 1, "");
    for (int n : {0, 1, 2, 100}) {
        // The plural function picks form 0 even for 100, so an entry with a single translation is
        // found for each number and the fallback of the previous test does not occur.
        EXPECT_EQ(i18n().ngettext("Single form", "Single forms", n, I18nUtils::DEFAULT_DOMAIN), "单一形式");
        EXPECT_EQ(i18n().ngettext("One new mail", "Several new mails", n, I18nUtils::DEFAULT_DOMAIN), "一封新邮件");
    }
}

TEST_F(CatalogueTest, PluralFormSelection) {
    struct Case {
        I18N::PluralFunction plural;
        std::uint32_t nplurals;
        int n;
        int form;
    };
    // Results outside the range are clamped: 7 with two forms becomes 1, and -3 becomes 0. In the
    // last case 12 % 10 selects form 2, the highest of three.
    const Case cases[] = {
        {MO::DEFAULT_PLURAL_EXPRESSION, 2, 1, 0},
        {MO::DEFAULT_PLURAL_EXPRESSION, 2, 0, 1},
        {MO::DEFAULT_PLURAL_EXPRESSION, 2, 5, 1},
        {[](int) { return 7; }, 2, 1, 1},
        {[](int) { return -3; }, 2, 1, 0},
        {[](int) { return 1; }, 0, 1, 0},  // a plural count of 0 behaves as 1
        {nullptr, 2, 1, 0},                // no function: the default expression
        {nullptr, 2, 3, 1},
        {[](int n) { return n % 10; }, 3, 12, 2},
    };
    for (const auto& c : cases) {
        // Built from an empty path, so no catalogue is loaded; plural selection works without one.
        const MO mo(std::string(), c.plural, c.nplurals);
        EXPECT_EQ(mo.selectPluralForm(c.n), c.form) << "n=" << c.n << " nplurals=" << c.nplurals;
    }
}

TEST_F(CatalogueTest, MissingCataloguesAndDomains) {
    EXPECT_EQ(i18n().gettext("File", I18nUtils::DEFAULT_DOMAIN), "File");
    EXPECT_EQ(i18n().ngettext("One new mail", "Several new mails", 1, "mail"), "One new mail");
    EXPECT_EQ(i18n().ngettext("One new mail", "Several new mails", 2, "mail"), "Several new mails");

    // An empty domain is stored as "default" but not looked up as "default".
    i18n().addMO(kLittle, MO::DEFAULT_PLURAL_EXPRESSION, 2, "");
    EXPECT_TRUE(i18n().hasMO("default"));
    EXPECT_FALSE(i18n().hasMO(""));
    EXPECT_EQ(i18n().gettext("File", ""), "File");
    EXPECT_EQ(i18n().gettext("File", "default"), "文件");
    // getMO() does map an empty domain to the default one, unlike hasMO() and gettext() above.
    EXPECT_EQ(&i18n().getMO(""), &i18n().getMO("default"));

    // A path that does not exist replaces the catalogue with an empty one.
    i18n().addMO(kFixtures + "/no-such-file.mo", MO::DEFAULT_PLURAL_EXPRESSION, 2, "default");
    EXPECT_TRUE(i18n().hasMO("default"));
    EXPECT_EQ(i18n().gettext("File", "default"), "File");

    // An empty path or a null buffer changes nothing.
    i18n().addMO(kLittle, MO::DEFAULT_PLURAL_EXPRESSION, 2, "kept");
    i18n().addMO(std::string(), MO::DEFAULT_PLURAL_EXPRESSION, 2, "kept");
    i18n().addMO(nullptr, 10, MO::DEFAULT_PLURAL_EXPRESSION, 2, "kept");
    EXPECT_EQ(i18n().gettext("File", "kept"), "文件");
}

TEST_F(CatalogueTest, DomainTable) {
    EXPECT_FALSE(i18n().hasMO("new"));
    // Asking for an unknown domain creates it with an empty catalogue, so test with hasMO() first
    // where that matters.
    MO& created = i18n().getMO("new");
    EXPECT_TRUE(i18n().hasMO("new"));
    EXPECT_FALSE(created.isLoaded());
    EXPECT_EQ(created.selectPluralForm(5), 1);

    const auto bytes = readBytes(kBig);
    i18n().addMO(bytes.data(), bytes.size(), MO::DEFAULT_PLURAL_EXPRESSION, 2, "bytes");
    i18n().addMO(MO(kLittle, MO::DEFAULT_PLURAL_EXPRESSION, 2), "copied");
    EXPECT_EQ(i18n().gettext("File", "bytes"), "文件");
    EXPECT_EQ(i18n().gettext("File", "copied"), "文件");

    i18n().removeMO("bytes");
    EXPECT_FALSE(i18n().hasMO("bytes"));
    EXPECT_EQ(i18n().gettext("File", "bytes"), "File");
    // Removing a domain that is not held has no effect.
    i18n().removeMO("not held");
    i18n().removeAllMO();
    EXPECT_FALSE(i18n().hasMO("copied"));
    EXPECT_FALSE(i18n().hasMO("new"));

    i18n().addMO(kLittle, MO::DEFAULT_PLURAL_EXPRESSION, 2, "gone");
    I18nUtils::destroyInstance();
    EXPECT_FALSE(i18n().hasMO("gone"));
}

TEST_F(CatalogueTest, FileLoading) {
    const quenrak::test::TempDir dir;
    writeBytes(dir.file("empty.mo"), {});
    writeBytes(dir.file("garbage.mo"), {'n', 'o', 't', ' ', 'a', ' ', 'c', 'a', 't', 'a', 'l', 'o', 'g'});

    // One object goes through the whole sequence, so the order counts: the failed attempts and the
    // garbage file must leave it able to load, and only the successful load closes it to further
    // files.
    MO mo(std::string(), MO::DEFAULT_PLURAL_EXPRESSION, 2);
    EXPECT_FALSE(mo.loadMoFile(""));
    EXPECT_FALSE(mo.loadMoFile(dir.file("missing.mo")));
    EXPECT_FALSE(mo.loadMoFile(dir.file("empty.mo")));
    EXPECT_TRUE(mo.loadMoFile(dir.file("garbage.mo")));  // it had bytes, though not a catalogue
    EXPECT_FALSE(mo.isLoaded());
    EXPECT_TRUE(mo.loadMoFile(kLittle));
    EXPECT_TRUE(mo.isLoaded());
    EXPECT_FALSE(mo.loadMoFile(kBig));  // loaded once, never again
    EXPECT_EQ(mo.translate("File", ""), "文件");
}

TEST_F(CatalogueTest, RevisionOtherThanZeroLoadsNothing) {
    for (const auto& path : {kLittle, kBig}) {
        auto bytes = readBytes(path);
        // The revision is the second header word, bytes 4 to 7. Its lowest byte is byte 4 in the
        // little-endian file and byte 7 in the big-endian one, so either edit yields exactly 1.
        bytes[path == kBig ? 7 : 4] = 1;  // revision 1
        const MO mo(bytes.data(), bytes.size(), MO::DEFAULT_PLURAL_EXPRESSION, 2);
        EXPECT_FALSE(mo.isLoaded()) << path;
        EXPECT_EQ(mo.translate("File", ""), "File");
        EXPECT_EQ(mo.translatePlural("One new mail", "Several new mails", 3, ""), "Several new mails");
    }
}

TEST_F(CatalogueTest, TruncatedCataloguesLoadNothing) {
    for (const auto& path : {kLittle, kBig}) {
        SCOPED_TRACE(path);
        const auto bytes = readBytes(path);
        const auto full = describe(MO(bytes.data(), bytes.size(), nullptr, 2));
        // Tries every proper prefix, the empty one included, so each boundary between header,
        // tables and strings is cut through once.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            // A copy of exactly `length` bytes, so that reading past it is caught.
            const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<long>(length));
            const MO mo(cut.data(), cut.size(), nullptr, 2);
            if (length + 1 == bytes.size()) {
                // Only the last string's terminating NUL is gone: every string
                // still lies inside the bytes.
                EXPECT_TRUE(mo.isLoaded());
                EXPECT_EQ(describe(mo), full);
            } else {
                EXPECT_FALSE(mo.isLoaded()) << "length " << length;
                EXPECT_TRUE(mo.getEntries().empty());
            }
        }
    }
}

TEST_F(CatalogueTest, GarbledCataloguesNeverReadOutsideTheirBytes) {
    const auto bytes = readBytes(kLittle);
    // Header words: the string count and the two table offsets.
    for (std::size_t word : {8u, 12u, 16u}) {
        for (unsigned char value : {0x7F, 0xFF}) {
            auto garbled = bytes;
            // Byte 3 of a little-endian word is its highest, so the value becomes at least
            // 0x7F000000 or 0xFF000000. Such a count times the 8 bytes of a table entry no longer
            // fits in 32 bits, so a bounds check in 32-bit arithmetic could wrap and pass.
            garbled[word + 3] = value;
            const MO mo(garbled.data(), garbled.size(), nullptr, 2);
            EXPECT_FALSE(mo.isLoaded()) << "word " << word;
        }
    }
    // A string whose length runs past the end.
    auto garbled = bytes;
    // The seven header words take 28 bytes, and in this fixture the source table follows them
    // directly, so byte 28 starts the length of the first string.
    garbled[28 + 3] = 0x7F;  // length of source string 0
    EXPECT_FALSE(MO(garbled.data(), garbled.size(), nullptr, 2).isLoaded());

    // Random damage anywhere: whatever loads, nothing is read out of bounds.
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        auto damaged = bytes;
        for (int flips = 0; flips < 4; ++flips) {
            damaged[random() % damaged.size()] = static_cast<unsigned char>(random());
        }
        // Nothing is asserted about the outcome, since some damage still leaves a loadable
        // catalogue. The lookups are there to touch whatever was loaded; a bad read shows as a
        // crash or a memory checker's report.
        const MO mo(damaged.data(), damaged.size(), nullptr, 2);
        mo.translate("File", "");
        mo.translatePlural("One new mail", "Several new mails", 2, "");
    }
}

// A little-endian catalogue of (source, translation) string pairs given as
// (length, offset) descriptors over a string area that follows the tables.
std::vector<unsigned char> catalogueOf(const std::string& area,
                                       const std::vector<std::pair<std::pair<uint32_t, uint32_t>,
                                                                   std::pair<uint32_t, uint32_t>>>& pairs) {
    std::vector<unsigned char> bytes;
    auto word = [&bytes](uint32_t value) {
        // Writes the lowest byte first, whatever the byte order of the machine running the test.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
    };
    const auto count = static_cast<uint32_t>(pairs.size());
    // Each table entry is two words, 8 bytes. With two pairs the source table starts at 28, the
    // translation table at 44 and the strings at 60.
    const uint32_t sources = 28, translations = sources + 8 * count, strings = translations + 8 * count;
    for (uint32_t value : {0x950412deu, 0u, count, sources, translations, 0u, 0u}) word(value);
    // All source descriptors are written before the first translation descriptor, because the
    // format has two separate tables. Offsets in the pairs count from the string area, hence the
    // added start: with two pairs, offset 6 becomes 66.
    for (const auto& pair : pairs) word(pair.first.first), word(strings + pair.first.second);
    for (const auto& pair : pairs) word(pair.second.first), word(strings + pair.second.second);
    bytes.insert(bytes.end(), area.begin(), area.end());
    return bytes;
}

TEST_F(CatalogueTest, WhatACatalogueKeepsIsBoundedByItsOwnSize) {
    // Sixty-four keys whose translations all point at the same 4 KB: loaded,
    // they would be copied 64 times over from a 5 KB catalogue.
    std::string area;
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>>> pairs;
    for (int i = 0; i < 64; ++i) {
        // The translation offset is 0 for now; where the shared text starts is known only once all
        // the keys are in the area.
        pairs.push_back({{3, static_cast<uint32_t>(area.size())}, {4096, 0}});
        // Counting from 10 gives k10 to k73, so each key is exactly the three bytes its descriptor
        // states.
        area += "k" + std::to_string(10 + i);
    }
    const uint32_t shared = static_cast<uint32_t>(area.size());
    for (auto& pair : pairs) pair.second.second = shared;
    area += std::string(4096, 'x');
    // The catalogue takes 28 + 64 * 16 + 192 + 4096 = 5340 bytes, while its translations would
    // come to 64 * 4096 = 262144.
    const auto amplifying = catalogueOf(area, pairs);
    const MO refused(amplifying.data(), amplifying.size(), nullptr, 2);
    EXPECT_FALSE(refused.isLoaded());
    EXPECT_TRUE(refused.getEntries().empty());

    // Two entries sharing one translation, as a writer that merges equal
    // strings makes them, still load.
    const auto merged = catalogueOf("onetwouno", {{{3, 0}, {3, 6}}, {{3, 3}, {3, 6}}});
    const MO loaded(merged.data(), merged.size(), nullptr, 2);
    ASSERT_TRUE(loaded.isLoaded());
    EXPECT_EQ(loaded.translate("one", ""), "uno");
    EXPECT_EQ(loaded.translate("two", ""), "uno");

    // An entry of a thousand plural forms keeps the ones that can be asked for.
    const std::string forms(1000, '\0');
    const auto many = catalogueOf("n" + forms, {{{1, 0}, {1000, 1}}});
    const MO few(many.data(), many.size(), nullptr, 2);
    ASSERT_TRUE(few.isLoaded());
    EXPECT_EQ(few.getEntries().at("n").getTranslations().size(), 16u);
    const MO more(many.data(), many.size(), nullptr, 40);
    EXPECT_EQ(more.getEntries().at("n").getTranslations().size(), 40u);
}

TEST_F(CatalogueTest, ShippedCataloguesAreRevisionZero) {
    for (const char* code : {"zh_CN", "zh_TW"}) {
        const MO mo(std::string(QUENRAK_CATALOGUE_DIR) + "/" + code + ".mo", kAlwaysZero, 1);
        EXPECT_TRUE(mo.isLoaded()) << code;
        // The language in the header must match the file name, which catches two catalogues
        // swapped by mistake.
        EXPECT_NE(mo.getHeader().find(std::string("Language: ") + code), std::string::npos) << code;
    }
}

TEST_F(CatalogueTest, NoopEntriesAreTranslatedLater) {
    i18n().addMO(kLittle, MO::DEFAULT_PLURAL_EXPRESSION, 2, "mail");
    // A noop entry only records the texts, context and domain; the lookup happens later in
    // translateNooped().
    const auto noop = i18n().nxgettextNoop("Open", "Open all", "toolbar", "mail");
    EXPECT_TRUE(noop.getIsPural());
    EXPECT_EQ(noop.getDomain(), "mail");
    EXPECT_EQ(i18n().translateNooped(noop, 2, "elsewhere"), "全部打开");  // its own domain wins

    const auto plain = i18n().ngettextNoop("One new mail", "Several new mails", "");
    EXPECT_EQ(plain.getContext(), "");
    // This entry has no domain of its own, so the argument decides. Nothing is loaded for the
    // other domain, and the source singular comes back for 1.
    EXPECT_EQ(i18n().translateNooped(plain, 1, "mail"), "一封新邮件");
    EXPECT_EQ(i18n().translateNooped(plain, 1, "elsewhere"), "One new mail");
}

TEST_F(CatalogueTest, EntryKeysAndDiagnosticTexts) {
    EXPECT_EQ(I18N::Entry::createKey("File", ""), "File");
    EXPECT_EQ(I18N::Entry::createKey("File", "menu"), std::string("menu") + '\x04' + "File");

    // The first argument is the plural flag, and it decides whether toString() prints the plural:
    // the entry built with false leaves out Files although it was given. Empty fields are left out
    // too.
    const I18N::Entry entry(true, "File", "Files", "");
    EXPECT_EQ(entry.toString(), "[Entry]\n\t Singular:\t\t File\n\t Plural:\t\t Files");
    EXPECT_EQ(I18N::Entry(false, "File", "Files", "menu").toString(), "[Entry]\n\t Singular:\t\t File\n\t Context:\t\t menu");
    EXPECT_EQ(I18N::Entry().toString(), "[Entry]");

    const I18N::NoopEntry noop("File", "Files", "", "mail");
    EXPECT_EQ(noop.toString(), "[NoopEntry]\n\t Singular:\t\t File\n\t Plural:\t\t Files\n\t Domain:\t\t mail");

    const I18N::TranslateEntry one("File", "", "", {"文件"});
    EXPECT_EQ(one.toString(), "[TranslateEntry]\n\t Singular:\t\t File\n\t Translation:\t 文件");
    // With more than one translation each line carries its index; a single one is printed without.
    const I18N::TranslateEntry two("File", "Files", "", {"文件", "多个文件"});
    EXPECT_EQ(two.toString(),
              "[TranslateEntry]\n\t Singular:\t\t File\n\t Translation[0]: 文件\n\t Translation[1]: 多个文件");
    EXPECT_EQ(two.getKey(), "File");
}

}  // namespace
