#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Result.h"

namespace pf {

// The process's audio session. There is no audio routing here: the session only records the
// category and options asked for, so that callers and tests can read them back. A category name
// outside the known ones is refused with an error and the session keeps what it had.
class AudioSession {
public:
    static constexpr const char* CategoryAmbient = "AVAudioSessionCategoryAmbient";
    static constexpr const char* CategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
    static constexpr const char* CategoryPlayback = "AVAudioSessionCategoryPlayback";
    static constexpr const char* CategoryRecord = "AVAudioSessionCategoryRecord";
    static constexpr const char* CategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

    static const std::shared_ptr<AudioSession>& sharedInstance();

    // Starts in the solo-ambient category without options, as the platform does.
    AudioSession() = default;

    std::string category() const;
    std::uint64_t categoryOptions() const;
    Status setCategory(const std::string& category, std::uint64_t options);

private:
    mutable std::mutex mutex_;
    std::string category_ = CategorySoloAmbient;
    std::uint64_t options_ = 0;
};

}  // namespace pf
