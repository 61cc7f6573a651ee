/*
 * Composes the per-bundle folder paths: data and cache come from the bridge, while the state
 * folder is worked out here from the environment.
 */
#include "Infrastructure/Shell/app_folders.h"

#include "bridge/sdk/app_folders.h"

#include <cstdlib>
#include <filesystem>

namespace biz {

QString dataFolder(const QString& bundleId) { return bridge::dataFolder(bundleId); }

QString cacheFolder(const QString& bundleId) { return bridge::cacheFolder(bundleId); }

std::string stateFolder(const std::string& bundleId) {
    std::string state;
    // A relative XDG_STATE_HOME counts as unset; with HOME "/home/u" and the id "app" the result
    // is then "/home/u/.local/state/app".
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
        state = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        state = std::string(home) + "/.local/state";
    } else {
        state = std::filesystem::temp_directory_path().string();
    }
    return state + "/" + bundleId;
}

QString applicationTmpDir(const QString& bundleId) { return cacheFolder(bundleId) + QStringLiteral("/temp"); }

}  // namespace biz
