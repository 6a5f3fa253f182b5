#pragma once

#include <cstdlib>
#include <string_view>

namespace qvtest {

// True in a program built with AddressSanitizer or ThreadSanitizer, where every instruction costs
// several times its release price.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kInstrumentedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kInstrumentedBuild = true;
#else
inline constexpr bool kInstrumentedBuild = false;
#endif
#else
inline constexpr bool kInstrumentedBuild = false;
#endif

// A walk that runs one code path over many inputs (every feature over three photo shapes, every
// feature on a phone and on a tablet, every shipped file of a family damaged in turn) takes every
// input in the release run. Under the sanitizers, where the same path costs five to ten times as
// much and adds no finding by its repeats, it takes a fixed part: each walk says which (every
// feature and every shape or device at least once). QV_WALKS=all takes every input there too,
// and QV_WALKS=part takes the part in a release run.
inline bool walksEveryInput() {
    const char* walks = std::getenv("QV_WALKS");
    if (walks && std::string_view(walks) == "all") return true;
    if (walks && std::string_view(walks) == "part") return false;
    return !kInstrumentedBuild;
}

}  // namespace qvtest
