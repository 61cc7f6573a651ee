// The service's anti-spam lists: per account a black list and a white list
// of addresses, in the order they were added. Adding refuses what is no
// address (no "@") and an address the list holds already; it can take the
// address off the other list. Not thread-safe on its own: it lives in the
// service state and is used under the state's lock.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

class AntiSpamStore final {
public:
    static constexpr int kNoAddressCode = 400;
    static constexpr int kListedCode = 1101;
    static constexpr int kNotListedCode = 1102;

    // 200, or the code of the refusal.
    int add(const std::string& account, bool black, const std::string& address, bool removeFromOther) {
        if (address.find('@') == std::string::npos) return kNoAddressCode;
        auto& list = lists_[account][black];
        if (std::find(list.begin(), list.end(), address) != list.end()) return kListedCode;
        list.push_back(address);
        if (removeFromOther) erase(lists_[account][!black], address);
        return 200;
    }
    int del(const std::string& account, bool black, const std::string& address) {
        return erase(lists_[account][black], address) ? 200 : kNotListedCode;
    }
    // A page of the list under the key the service answers it with.
    nlohmann::json load(const std::string& account, bool black, int offset, int length) const {
        nlohmann::json page = nlohmann::json::array();
        auto box = lists_.find(account);
        if (box != lists_.end()) {
            auto list = box->second.find(black);
            if (list != box->second.end()) {
                const int size = static_cast<int>(list->second.size());
                for (int i = std::max(0, offset); i < size && i < offset + length; ++i) {
                    page.push_back(list->second[static_cast<size_t>(i)]);
                }
            }
        }
        return {{black ? "blackListAddress" : "whiteListAddress", page}};
    }
    std::vector<std::string> list(const std::string& account, bool black) const {
        auto box = lists_.find(account);
        if (box == lists_.end()) return {};
        auto list = box->second.find(black);
        return list == box->second.end() ? std::vector<std::string>() : list->second;
    }

private:
    static bool erase(std::vector<std::string>& list, const std::string& address) {
        auto it = std::find(list.begin(), list.end(), address);
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    }

    std::map<std::string, std::map<bool, std::vector<std::string>>> lists_;
};

}  // namespace quenrak::testservice
