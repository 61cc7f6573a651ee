// Which request paths a web page may have sent in the account's name.
//
// Web pages name the web mail's open-API requests by a path of their own
// choosing, and the request carries the user's token; only paths that stay
// inside the open API may leave. Pure functions, any thread.
#pragma once

#include <string_view>

namespace wan {

inline constexpr std::string_view kOpenApiRoutePrefix = "quenrak/openapi/";

// One word of ASCII letters, digits and "_" (not empty).
bool IsOpenApiWord(std::string_view text);
// "quenrak/openapi/<word>/<word>.txt", nothing before or after.
bool IsOpenApiRoute(std::string_view route);
// A page's method text the web container may send unchanged: one word, or
// an optional "/", an open-API route and optionally a bare "?". No query,
// fragment, escape, "..", "//" or scheme gets through.
bool IsOpenApiMethodText(std::string_view method);

}  // namespace wan
