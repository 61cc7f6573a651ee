// Which request paths a web page may have sent in the account's name.
//
// Web pages name the web mail's open-API requests by a path of their own
// choosing, and the request carries the user's token; only paths that stay
// inside the open API may leave. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wan {

inline constexpr std::string_view kOpenApiRoutePrefix = "quenrak/openapi/";

// One word of ASCII letters, digits and "_" (not empty).
bool IsOpenApiWord(std::string_view text);
// "quenrak/openapi/<word>/<word>.txt", nothing before or after.
bool IsOpenApiRoute(std::string_view route);
// The open-API route a page's method text names, written as the other
// callers write it (no leading "/", no query), so that the text reaches the
// same address with or without its leading "/": an optional "/", the route
// and optionally a bare "?". Nothing for any other text, a plain word
// included: no query, fragment, escape, "..", "//" or scheme gets through.
std::optional<std::string> OpenApiRouteOfMethod(std::string_view method);

}  // namespace wan
