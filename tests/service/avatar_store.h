// The service's avatars of other people ("v1/avatar4other"): per address an
// image with its MIME type, and how often each address was asked for.
//
// Lives in the service state (ServiceState::with guards it).
#pragma once

#include <map>
#include <string>

namespace quenrak::testservice {

struct AvatarImage {
    std::string bytes;
    std::string mimeType;
};

struct AvatarStore {
    // Addresses without an entry have no avatar.
    std::map<std::string, AvatarImage> images;
    // Requests per address, found or not (the address as the request named it).
    std::map<std::string, int> requests;

    int requestsFor(const std::string& email) const {
        const auto found = requests.find(email);
        return found == requests.end() ? 0 : found->second;
    }
};

}  // namespace quenrak::testservice
