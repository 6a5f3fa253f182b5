/*
 * Keeps one category and its options behind a mutex, in an instance created at the first call of
 * sharedInstance(). A change checks the name and then writes both values under one lock.
 */
#include "platform/media/AudioSession.h"

#include <set>

namespace pf {

const std::shared_ptr<AudioSession>& AudioSession::sharedInstance() {
    static const auto session = std::make_shared<AudioSession>();
    return session;
}

std::string AudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

std::uint64_t AudioSession::categoryOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
}

Status AudioSession::setCategory(const std::string& category, std::uint64_t options) {
    static const std::set<std::string> known{CategoryAmbient, CategorySoloAmbient, CategoryPlayback, CategoryRecord,
                                             CategoryPlayAndRecord};
    // The set does not change once built, so it is searched before the mutex is taken.
    if (!known.count(category))
        return Error("AVAudioSessionErrorDomain", 1, "Unknown audio session category " + category);
    std::lock_guard lock(mutex_);
    category_ = category;
    // The option bits are stored as given, without a check.
    options_ = options;
    return Status();
}

}  // namespace pf
