// The cloud drive's fifteen endpoints over each account's drive store: the
// listings by change key (a key equal to the folder's and offset 0 answers
// no items: nothing changed), by tag and by keyword; entry creation, rename,
// removal, move and copy (answered in the newer form with per-item codes,
// or the older one when the account's "mc_file" form is set to "old");
// shares; partition size and permission; and the transfers: "precreate"
// opens an upload of the declared size, each chunk is checked against what
// was received ("NDPartition" starting at or before the bytes received,
// ending inside the size, as long as the part) and the completing chunk
// answers the content's fileInfo (and for the temporary space an itemId);
// downloads answer 206 with Content-Range.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace drive_routes {

constexpr int kNotExist = 0x40002;
constexpr int kNameTaken = 0xF00000B;
constexpr int kChunkRefused = 0xF000005;

std::string partitionOf(const RecordedRequest& request) { return auth_support::param(request, "accessTarget"); }

template <class F>
Reply withTree(const RouteRequest& request, ServiceState& state, F f) {
    const auto data = auth_support::dataObject(request.request).value_or(nlohmann::json::object());
    const std::string account = request.request.token.account;
    const std::string partition = partitionOf(request.request);
    return state.with([&](StateData& d) {
        auto& tree = d.drive.tree(account, partition);
        return f(d.drive, tree, data);
    });
}

Route driveRoute(std::string name, std::string path, RouteHandler handler, std::string method = "POST") {
    return signedApiRoute(std::move(name), std::move(method), std::move(path), std::move(handler));
}

Route contentRoute(std::string name, std::string method, std::string path, RouteHandler handler) {
    return Route{.name = std::move(name),
                 .service = "content",
                 .method = std::move(method),
                 .pattern = std::move(path),
                 .policy = kUnsignedWithToken,
                 .handler = std::move(handler)};
}

nlohmann::json page(DriveStore& drive, DriveStore::Tree& tree, const std::vector<const DriveItem*>& items, int offset,
                    int count) {
    nlohmann::json infos = nlohmann::json::array();
    for (size_t i = static_cast<size_t>(std::max(offset, 0)); i < items.size() && infos.size() < size_t(count); ++i) {
        infos.push_back(drive.itemInfo(tree, *items[i]));
    }
    return infos;
}

// The listing's success answer, as Reply::success writes it around its
// data: its text written directly, item by item, since building the JSON
// value of a page first cost the service more than the rest of the request.
Reply listReply(DriveStore& drive, DriveStore::Tree& tree, const std::vector<const DriveItem*>& items,
                const std::string& key, bool withItems, int offset, int count) {
    Reply reply;
    std::string& text = reply.body;
    // About what one item's text takes, so that the text grows once.
    text.reserve(withItems ? 320 * static_cast<size_t>(std::clamp(count, 0, 1000)) + 128 : 128);
    text = "{\"data\":{\"changedKey\":";
    text += dumpJson(nlohmann::json(key));
    text += ",\"itemInfos\":[";
    if (withItems) {
        // Every item listed is a child of the one folder.
        std::optional<std::string> folderPath;
        size_t listed = 0;
        for (size_t i = static_cast<size_t>(std::max(offset, 0)); i < items.size() && listed < size_t(count); ++i) {
            if (listed++ > 0) text += ',';
            if (!folderPath) folderPath = drive.pathOf(tree, items[i]->parentId);
            drive.appendItemInfoText(tree, *items[i], text, &*folderPath);
        }
    }
    text += "],\"totalItemCnt\":";
    text += std::to_string(items.size());
    text += "},\"resultCode\":200,\"resultMsg\":\"success\"}";
    return reply;
}

// "bytes=first-last" (last optional); false when it is not one.
bool parseRange(const std::string& text, int64_t& first, int64_t& last) {
    if (text.rfind("bytes=", 0) != 0) return false;
    const size_t dash = text.find('-', 6);
    if (dash == std::string::npos) return false;
    try {
        first = std::stoll(text.substr(6, dash - 6));
        last = dash + 1 < text.size() ? std::stoll(text.substr(dash + 1)) : -1;
    } catch (...) {
        return false;
    }
    return first >= 0;
}

void waitScriptedDelay(ServiceState& state) {
    const int64_t ms = state.with([](StateData& d) { return d.drive.transferDelayMs; });
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace drive_routes

Reply driveBlockReply(int status, std::string bytes, const std::string& contentRange) {
    // Sent chunked, so that the HTTP layer leaves the range to the route.
    Reply reply;
    reply.status = status;
    reply.contentType = "application/octet-stream";
    auto body = std::make_shared<std::string>(std::move(bytes));
    reply.source =
        BodySource{std::nullopt, [body](BodyChannel& channel) { return body->empty() || channel.write(*body); }};
    if (!contentRange.empty()) reply.headers.emplace_back("Content-Range", contentRange);
    return reply;
}

void addDriveRoutes(Router& router) {
    using namespace drive_routes;
    router.add(
        driveRoute("drive_list", "v1/netdisk/listChildrenByChangeKey", [](const RouteRequest& r, ServiceState& s) {
            return withTree(r, s, [&](DriveStore& drive, DriveStore::Tree& tree, const nlohmann::json& data) {
                const std::string folder = auth_support::text(data, "parentDirItemId");
                if (!tree.items.count(folder) || !tree.items[folder].folder)
                    return Reply::result(kNotExist, "no folder");
                const std::string key = drive.keyOf(tree, folder);
                const int offset = data.value("offset", 0);
                const auto& items = drive.children(tree, folder);
                return listReply(drive, tree, items, key, auth_support::text(data, "changedKey") != key || offset != 0,
                                 offset, data.value("count", 50));
            });
        }));
    router.add(
        driveRoute("drive_list_by_tag", "v2/cj/MMS2/NetDiskListByTagId", [](const RouteRequest& r, ServiceState& s) {
            return withTree(r, s, [&](DriveStore& drive, DriveStore::Tree& tree, const nlohmann::json& data) {
                const std::string tag = auth_support::text(data, "tagId");
                std::vector<const DriveItem*> items;
                for (const auto& [id, item] : tree.items) {
                    if (std::find(item.tags.begin(), item.tags.end(), tag) != item.tags.end()) items.push_back(&item);
                }
                return Reply::success(
                    {{"totalItemCnt", items.size()},
                     {"itemInfos", page(drive, tree, items, data.value("offset", 0), data.value("count", 50))}});
            });
        }));
    router.add(driveRoute("drive_search", "v2/cj/MMS2/NetDiskSearch", [](const RouteRequest& r, ServiceState& s) {
        return withTree(r, s, [&](DriveStore& drive, DriveStore::Tree& tree, const nlohmann::json& data) {
            const std::string keyword = auth_support::text(data, "keyword");
            std::vector<const DriveItem*> items;
            for (const auto& [id, item] : tree.items) {
                if (!keyword.empty() && item.name.find(keyword) != std::string::npos) items.push_back(&item);
            }
            return Reply::success(
                {{"total", items.size()},
                 {"itemInfos", page(drive, tree, items, data.value("offset", 0), data.value("count", 50))}});
        });
    }));
    router.add(
        driveRoute("drive_create_dir", "v2/cj/MMS2/NetDiskCreateDir", [](const RouteRequest& r, ServiceState& s) {
            return withTree(r, s, [&](DriveStore& drive, DriveStore::Tree& tree, const nlohmann::json& data) {
                const std::string parent = auth_support::text(data, "parentDirItemId");
                const std::string name = auth_support::text(data, "dirName");
                if (!tree.items.count(parent)) return Reply::result(kNotExist, "no folder");
                if (drive.nameTaken(tree, parent, name)) return Reply::result(kNameTaken, "exists");
                const std::string id = drive.add(tree, parent, name, true, "", r.request.token.account);
                return Reply::success({{"itemId", id}, {"fileName", name}});
            });
        }));
    router.add(
        driveRoute("drive_create_file", "v2/cj/MMS2/NetDiskCreateFile", [](const RouteRequest& r, ServiceState& s) {
            const auto data = auth_support::dataObject(r.request).value_or(nlohmann::json::object());
            const std::string account = r.request.token.account;
            const std::string partition = partitionOf(r.request);
            return s.with([&](StateData& d) {
                auto& tree = d.drive.tree(account, partition);
                const std::string parent = auth_support::text(data, "parentDirItemId");
                std::string name = auth_support::text(data, "fileName");
                auto upload = d.drive.uploads.find(auth_support::text(data, "fileInfo"));
                if (upload == d.drive.uploads.end()) return Reply::result(kNotExist, "no content");
                if (!tree.items.count(parent)) return Reply::result(kNotExist, "no folder", nlohmann::json::object());
                if (d.drive.nameTaken(tree, parent, name)) {
                    if (!data.value("autoRename", false)) return Reply::result(kNameTaken, "exists");
                    name = "(1)" + name;
                }
                const std::string id = d.drive.add(tree, parent, name, false, upload->second.received, account);
                return Reply::success({{"itemId", id}, {"fileName", name}});
            });
        }));
    router.add(driveRoute("drive_rename", "v2/cj/MMS2/NetDiskUpdateItem", [](const RouteRequest& r, ServiceState& s) {
        return withTree(r, s, [&](DriveStore& drive, DriveStore::Tree& tree, const nlohmann::json& data) {
            auto it = tree.items.find(auth_support::text(data, "itemId"));
            if (it == tree.items.end()) return Reply::result(kNotExist, "no item");
            const std::string name = auth_support::text(data, "name");
            if (drive.nameTaken(tree, it->second.parentId, name)) return Reply::result(kNameTaken, "exists");
            it->second.name = name;
            drive.touch(tree, it->second.parentId);
            return Reply::success({{"itemId", it->first}, {"fileName", name}});
        });
    }));
    router.add(driveRoute("drive_remove", "v2/cj/MMS2/NetDiskRemoveItem", [](const RouteRequest& r, ServiceState& s) {
        return withTree(r, s, [&](DriveStore& drive, DriveStore::Tree& tree, const nlohmann::json& data) {
            return drive.remove(tree, auth_support::text(data, "itemId")) ? Reply::success()
                                                                          : Reply::result(kNotExist, "no item");
        });
    }));
    router.add(driveRoute("drive_copy_move", "v2/cj/MMS2/NetDiskCopyMove", [](const RouteRequest& r, ServiceState& s) {
        return withTree(r, s, [&](DriveStore& drive, DriveStore::Tree& tree, const nlohmann::json& data) {
            const std::string dest = auth_support::text(data, "destParentDirItemId");
            const bool copy = data.value("isCopy", false);
            nlohmann::json failed = nlohmann::json::array();
            nlohmann::json failedOld = nlohmann::json::array();
            int done = 0;
            for (const auto& id : data.value("itemIdList", std::vector<std::string>{})) {
                auto it = tree.items.find(id);
                int code = 0;
                if (it == tree.items.end()) {
                    code = kNotExist;
                } else if (!tree.items.count(dest)) {
                    code = kNotExist + 0x4d;  // the destination folder is gone
                } else if (drive.nameTaken(tree, dest, it->second.name)) {
                    code = kNameTaken;
                }
                if (code != 0) {
                    failed.push_back({{"key", id}, {"val", std::to_string(code)}});
                    failedOld.push_back(id);
                    continue;
                }
                if (copy) {
                    drive.add(tree, dest, it->second.name, it->second.folder, it->second.content, it->second.creator);
                } else {
                    drive.touch(tree, it->second.parentId);
                    it->second.parentId = dest;
                    drive.touch(tree, dest);
                }
                ++done;
            }
            if (data.value("form", "") == "old") return Reply::success({{"failedItemIdList", failedOld}});
            return Reply::success({{"failedItemId2ErrorCodeList", failed},
                                   {"succButChangedItemIdList", nlohmann::json::array()},
                                   {"succItemCnt", done}});
        });
    }));
    for (const auto& [name, path, cancel] : {std::tuple{"drive_share", "v2/cj/MMS2/AppendShareTo", false},
                                             std::tuple{"drive_unshare", "v2/cj/MMS2/CancelShareTo", true}}) {
        const bool cancelling = cancel;
        router.add(driveRoute(name, path, [cancelling](const RouteRequest& r, ServiceState& s) {
            return withTree(r, s, [&](DriveStore&, DriveStore::Tree& tree, const nlohmann::json& data) {
                const nlohmann::json none = nlohmann::json::object();
                const auto& union_ =
                    data.contains("shareObject") && data["shareObject"].is_object() ? data["shareObject"] : none;
                const auto& object = union_.contains("netDiskShareObject") && union_["netDiskShareObject"].is_object()
                                         ? union_["netDiskShareObject"]
                                         : none;
                auto it = tree.items.find(object.value("itemId", std::string()));
                if (it == tree.items.end()) return Reply::result(kNotExist, "no item");
                auto& list = it->second.shareList;
                if (cancelling) {
                    for (const auto& user : data.value("userList", std::vector<std::string>{})) {
                        list.erase(std::remove(list.begin(), list.end(), user), list.end());
                    }
                } else if (data.contains("shareTo") && data["shareTo"].is_array()) {
                    for (const auto& to : data["shareTo"]) list.push_back(to.value("emailAddr", std::string()));
                }
                return Reply::success();
            });
        }));
    }
    router.add(driveRoute("drive_space_info", "v2/cj/MMS2/GetAccountInfo", [](const RouteRequest& r, ServiceState& s) {
        return withTree(r, s, [&](DriveStore& drive, DriveStore::Tree& tree, const nlohmann::json&) {
            int64_t used = 0;
            for (const auto& [id, item] : tree.items) used += static_cast<int64_t>(item.content.size());
            return Reply::success(
                {{"capacity", drive.capacity}, {"usedSize", used}, {"displayCapacity", drive.capacity}});
        });
    }));
    router.add(driveRoute(
        "drive_permission", "v1/netdisk/accesstargetoperationpermission",
        [](const RouteRequest& r, ServiceState& s) {
            const std::string partition = partitionOf(r.request);
            return s.with([&](StateData& d) {
                auto it = d.drive.permissions.find(partition);
                return Reply::success({{"permission", it == d.drive.permissions.end() ? "1111111111" : it->second}});
            });
        },
        "GET"));

    router.add(
        contentRoute("drive_precreate", "GET", "v1/openfile/precreate", [](const RouteRequest& r, ServiceState& s) {
            int64_t size = -1;
            try {
                size = std::stoll(auth_support::param(r.request, "size"));
            } catch (...) {
            }
            if (size < 0) return Reply::result(400, "size missing");
            return s.with([&](StateData& d) {
                const std::string id = "u" + std::to_string(d.drive.nextUpload++);
                d.drive.uploads[id].size = size;
                return Reply::success({{"uploadid", id}});
            });
        }));
    router.add(contentRoute(
        "drive_upload_chunk", "POST", "v1/openfile/uploadchunk", [](const RouteRequest& r, ServiceState& s) {
            const std::string id = auth_support::param(r.request, "uploadid");
            const RecordedPart* part = nullptr;
            for (const auto& p : r.request.parts) {
                if (p.name == "attachment") part = &p;
            }
            if (!part || !part->bytes) return Reply::result(kChunkRefused, "no part");
            const std::string appouterid = auth_support::param(r.request, "appouterid");
            const auto header = r.request.header("NDPartition");
            waitScriptedDelay(s);
            return s.with([&](StateData& d) {
                if (d.drive.refuseUploadChunks != 0) {
                    return Reply::result(d.drive.refuseUploadChunks, "uploads refused for a test");
                }
                auto it = d.drive.uploads.find(id);
                if (it == d.drive.uploads.end()) return Reply::result(kNotExist, "no upload");
                DriveUpload& upload = it->second;
                int64_t first = 0;
                int64_t last = static_cast<int64_t>(part->bytes->size()) - 1;
                if (header && !parseRange(*header, first, last)) return Reply::result(kChunkRefused, "bad partition");
                const int64_t received = static_cast<int64_t>(upload.received.size());
                if (first > received || last >= upload.size ||
                    last - first + 1 != static_cast<int64_t>(part->bytes->size())) {
                    return Reply::result(kChunkRefused, "chunk does not fit");
                }
                // A chunk sent again (its confirmation was lost) overwrites.
                upload.received.resize(static_cast<size_t>(first));
                upload.received += *part->bytes;
                if (static_cast<int64_t>(upload.received.size()) < upload.size) {
                    return Reply::success({{"itemId", ""}, {"fileInfo", ""}});
                }
                nlohmann::json answer = {{"itemId", ""}, {"fileInfo", d.drive.completeWithoutFileInfo ? "" : id}};
                if (!appouterid.empty()) answer["itemId"] = "temp-" + id;
                return Reply::success(answer);
            });
        }));
    router.add(
        contentRoute("drive_download", "GET", "v1/openfile/download", [](const RouteRequest& r, ServiceState& s) {
            const std::string itemId = auth_support::param(r.request, "itemid");
            const std::string account = r.request.token.account;
            const std::string owner = auth_support::param(r.request, "owner");
            const auto rangeHeader = r.request.header("Range");
            waitScriptedDelay(s);
            return s.with([&](StateData& d) {
                // A received big attachment is fetched by its attachment id
                // by whoever holds the mail.
                const std::string* bytes = d.drive.bigAttachment(itemId);
                if (!bytes) {
                    auto& tree = d.drive.tree(account, owner);
                    auto it = tree.items.find(itemId);
                    if (it == tree.items.end() || it->second.folder) return Reply::result(kNotExist, "no file");
                    bytes = &it->second.content;
                }
                const std::string& content = *bytes;
                const int64_t size = static_cast<int64_t>(content.size());
                int64_t first = 0;
                int64_t last = size - 1;
                if (rangeHeader && !parseRange(*rangeHeader, first, last)) return Reply::text(416, "bad range");
                if (last < 0 || last >= size) last = size - 1;
                if (first >= size && size > 0) return Reply::text(416, "past the end");
                return driveBlockReply(
                    206, content.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)),
                    "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size));
            });
        }));
}

}  // namespace quenrak::testservice
