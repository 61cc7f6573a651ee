// Base addresses of the service API: which ones a request may go to, and
// how they are written to the log.
//
// Requests go only over HTTPS, except to loopback hosts and while the
// current environment is marked as a local test environment in the
// settings. The rule holds for the environments' tables and for addresses
// the service supplies (login answers, the "rpcConfig" file) alike.
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

struct BaseAddress {
    std::string scheme;  // lower case
    std::string host;    // lower case; IPv6 without brackets, in its canonical form
    std::string port;    // empty when not given, else without leading zeros
    std::string path;    // from the end of the authority on, without query or fragment
};

// Splits "scheme://[userinfo@]host[:port][/path][?query][#fragment]" where a
// browser would: the host follows the last "@" of the authority, and for
// "http", "https" and `backslashScheme` the authority also ends at "\" (the
// path then starts with it). False when the text has no scheme, no "//" or
// no host, when the authority holds a control character, a space or "\",
// when the host holds a character no host may hold, or when the port is not
// a number up to 65535.
bool ParseBaseAddress(const std::string& url, BaseAddress& out, std::string_view backslashScheme = {});

// "localhost", 127.0.0.0/8 and ::1.
bool IsLoopbackHost(const std::string& host);

// Whether a request may be sent to `url`: "https", or "http" to a loopback
// host or while `localTestEnvironment` holds.
bool IsAllowedBaseAddress(const std::string& url, bool localTestEnvironment);

// scheme://host[:port]/path of an address: no user information, query or
// fragment, which may carry credentials. "(invalid address)" when it cannot
// be read.
std::string LoggableAddress(const std::string& url);

// A copy of configuration JSON (stored or received) fit for the log: every
// string value, at any depth, is written as LoggableAddress; other values
// and member names are kept.
json11::Json LoggableAddresses(const json11::Json& json);

}  // namespace wan
