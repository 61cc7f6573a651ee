/*
 * A single process-wide pointer holds the installed store; installing another replaces the pointer
 * and deletes nothing.
 */
#include "Infrastructure/Shell/app_context_data.h"

namespace biz {

namespace {

AppContextData*& installedSlot() {
    static AppContextData* data = nullptr;
    return data;
}

}  // namespace

AppContextData* installedAppContextData() { return installedSlot(); }

void installAppContextData(AppContextData* data) { installedSlot() = data; }

}  // namespace biz
