#include "web_container/module/contact_lookup.h"

#include <mutex>
#include <utility>

namespace wan {

namespace {

std::mutex& lookupMutex() {
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

ContactLookup& installed() {
    static ContactLookup* lookup = new ContactLookup();
    return *lookup;
}

}  // namespace

void SetContactLookup(ContactLookup lookup) {
    std::lock_guard<std::mutex> lock(lookupMutex());
    installed() = std::move(lookup);
}

ContactLookup GetContactLookup() {
    std::lock_guard<std::mutex> lock(lookupMutex());
    return installed();
}

}  // namespace wan
