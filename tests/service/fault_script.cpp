#include "tests/service/fault_script.h"

namespace quenrak::testservice {

namespace faults {

FaultScript answer(Reply reply) {
    FaultScript script;
    script.reply = std::move(reply);
    return script;
}

FaultScript status(int httpStatus) { return answer(Reply::text(httpStatus, "")); }

FaultScript empty200() { return answer(Reply::text(200, "", "application/json")); }

FaultScript noContent() { return status(204); }

FaultScript serverError() { return answer(Reply::text(500, "Internal Server Error")); }

FaultScript resultCode(const nlohmann::json& code, std::string resultMsg) {
    return answer(Reply::result(code, resultMsg));
}

FaultScript withoutResultCode(const nlohmann::json& data) {
    return answer(Reply::json({{"resultMsg", ""}, {"data", data}}));
}

FaultScript signCheckFail(bool timestampIsError) {
    return answer(Reply::signCheckFail(timestampIsError));
}

FaultScript wrongContentType(std::string contentType) {
    FaultScript script;
    script.contentType = std::move(contentType);
    return script;
}

FaultScript delay(std::chrono::milliseconds wait) {
    FaultScript script;
    script.delay = wait;
    return script;
}

FaultScript stall() {
    FaultScript script;
    script.stall = true;
    return script;
}

FaultScript drop() {
    FaultScript script;
    script.drop = true;
    return script;
}

FaultScript dropField(std::string field) {
    FaultScript script;
    script.dropField = std::move(field);
    return script;
}

FaultScript stickyMore() {
    FaultScript script;
    script.stickyMore = true;
    return script;
}

FaultScript stickySyncAnswer(const std::string& member, const std::string& entries) {
    return sticky(answer(Reply::text(
        200, R"({"resultCode": 200, "resultMsg": "success", "data": {")" + member + R"(": [)" + entries + "]}}",
        "application/json")));
}

FaultScript applyThenLoseAnswer(bool hold) {
    FaultScript script;
    script.loseAnswer = true;
    script.holdLostAnswer = hold;
    return script;
}

namespace {

FaultScript generated(uint64_t totalBytes, size_t chunkBytes, std::chrono::milliseconds pause,
                      std::optional<uint64_t> cutAfter) {
    Reply reply;
    reply.contentType = "application/octet-stream";
    reply.source = patternBody(totalBytes, chunkBytes, pause, cutAfter);
    return answer(std::move(reply));
}

}  // namespace

FaultScript dropAfter(uint64_t sentBytes, uint64_t declaredBytes) {
    return generated(declaredBytes, 64 * 1024, std::chrono::milliseconds(0), sentBytes);
}

FaultScript slowBody(uint64_t totalBytes, size_t chunkBytes, std::chrono::milliseconds pause) {
    return generated(totalBytes, chunkBytes, pause, std::nullopt);
}

FaultScript largeBody(uint64_t totalBytes) {
    return generated(totalBytes, 256 * 1024, std::chrono::milliseconds(0), std::nullopt);
}

FaultScript sticky(FaultScript script) {
    script.sticky = true;
    return script;
}

}  // namespace faults

void ScriptBook::add(const RouteKey& route, FaultScript script) {
    std::lock_guard lock(mutex_);
    scripts_[route].push_back(std::move(script));
}

std::optional<FaultScript> ScriptBook::take(const RouteKey& route) {
    std::lock_guard lock(mutex_);
    auto it = scripts_.find(route);
    if (it == scripts_.end() || it->second.empty()) return std::nullopt;
    FaultScript script = it->second.front();
    if (!script.sticky) it->second.pop_front();
    return script;
}

void ScriptBook::clear(const RouteKey& route) {
    std::lock_guard lock(mutex_);
    scripts_.erase(route);
}

void ScriptBook::clearAll() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

}  // namespace quenrak::testservice
