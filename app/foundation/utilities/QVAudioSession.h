#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pf {
class AudioSession;
}

// A category of the platform's audio session with its option bits.
class QVAudioSessionState {
public:
    QVAudioSessionState(std::string category, std::uint64_t categoryOptions)
        : category_(std::move(category)), categoryOptions_(categoryOptions) {}
    static QVAudioSessionState audioSessionStateFromSession(const pf::AudioSession& session);

    const std::string& category() const { return category_; }
    std::uint64_t categoryOptions() const { return categoryOptions_; }

private:
    std::string category_;
    std::uint64_t categoryOptions_;
};

// Sets the application's audio category. Changes are serialised on one lock for all instances;
// a change the platform refuses is written to the console and leaves the session as it was.
class QVAudioSession {
public:
    // Over the platform's shared session when none is given.
    explicit QVAudioSession(std::shared_ptr<pf::AudioSession> audioSession = nullptr);

    const std::shared_ptr<pf::AudioSession>& audioSession() const { return audioSession_; }

    // Ambient: mixes with other audio and is silenced by the silent switch.
    void enableAmbientPlayback();
    void disableAmbientPlayback();
    void applyState(const QVAudioSessionState& state);

private:
    std::shared_ptr<pf::AudioSession> audioSession_;
};
