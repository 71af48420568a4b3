#pragma once
// The debug entries the HTTP client writes per finished exchange, with every
// secret taken out: values under secret-looking keys (tokens, passwords,
// secrets, keys, signatures, nonces) in parameters, replies and URL queries
// become "<redacted>". Pure functions; any thread.
#include <string>
#include <string_view>

#include "cloud/json_mapping.h"

namespace norvale::cloud {

// Whether a JSON key or query name names a secret (case-insensitive).
bool isSecretKey(std::string_view key);

// `value` as compact text with secrets replaced.
std::string redactedText(const OrderedJson& value);
std::string redactedText(const Json& value);
// `url` with the values of secret query pairs replaced.
std::string redactedUrl(std::string_view url);

// "\n<method>: <url>\nParameters: <params>\nResponse: <reply>\n"
std::string successLogMessage(std::string_view method, std::string_view url, const OrderedJson& parameters,
                              const Json& reply);
// "\n<method>: <url>\nParameters: <params>\nError: Code=<code> \"<message>\"\n"
std::string failureLogMessage(std::string_view method, std::string_view url, const OrderedJson& parameters,
                              long long code, std::string_view message);

}  // namespace norvale::cloud
