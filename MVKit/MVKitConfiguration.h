#pragma once

#include <string>
#include <string_view>

// The application's reverse-domain prefix. The kit's error domain is the prefix itself; queue
// labels, thread keys and other domains append ".MVKit.<name>" to it.
inline constexpr std::string_view MVReverseDomainPrefix = "com.quarvel";

// "<prefix>.<suffix>", e.g. MVPrefixedIdentifier("MVKit.GPUQueue-lowpri").
inline std::string MVPrefixedIdentifier(std::string_view suffix) {
    return std::string(MVReverseDomainPrefix) + "." + std::string(suffix);
}
