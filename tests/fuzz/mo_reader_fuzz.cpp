// libFuzzer target of the translation catalogue reader. Whatever the bytes,
// reading never goes outside them, and the catalogue keeps no more than a
// small multiple of their size (counted by the sanitizer's allocator hooks
// while the catalogue is built). What loads answers its own lookups: every
// entry's message (with its context) translates to its first translation.
#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "ZorvelSDK-Depends/i18n/mo.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Bytes allocated and not yet freed while `g_counting` is set, as the
// sanitizer's allocator reports them, and their peak.
volatile bool g_counting = false;
long long g_live = 0;
long long g_peak = 0;

void onMalloc(const volatile void*, size_t size) {
    if (!g_counting) return;
    g_live += static_cast<long long>(size);
    if (g_live > g_peak) g_peak = g_live;
}

void onFree(const volatile void* pointer) {
    if (g_counting && pointer) g_live -= static_cast<long long>(__sanitizer_get_allocated_size(pointer));
}

// Twenty-odd bytes of table per entry already give an entry's fixed cost
// (the map node, the entry's strings) a ratio of about 16; everything else
// an entry keeps is a copy of its own strings.
constexpr long long kBytesPerInputByte = 64;
constexpr long long kFixedBytes = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte chooses the plural count, the rest is the catalogue.
    if (size == 0) return 0;
    const uint32_t nplurals = data[0] % 8;
    ++data;
    --size;

    g_live = 0;
    g_peak = 0;
    g_counting = true;
    const I18N::MO mo(data, size, nullptr, nplurals);
    g_counting = false;
    FUZZ_CHECK(g_peak <= kBytesPerInputByte * static_cast<long long>(size) + kFixedBytes);

    if (!mo.isLoaded()) {
        FUZZ_CHECK(mo.getEntries().empty() && mo.getHeader().empty());
        return 0;
    }
    for (const auto& [key, entry] : mo.getEntries()) {
        FUZZ_CHECK(key == I18N::Entry::createKey(entry.getSingular(), entry.getContext()));
        const auto& translations = entry.getTranslations();
        FUZZ_CHECK(!translations.empty());
        FUZZ_CHECK(translations.size() <= std::max<size_t>(nplurals, 16));
        FUZZ_CHECK(mo.translate(entry.getSingular(), entry.getContext()) == translations.front());
        const int form = mo.selectPluralForm(3);
        FUZZ_CHECK(form >= 0 && (nplurals == 0 ? form == 0 : form < static_cast<int>(nplurals)));
    }
    return 0;
}
