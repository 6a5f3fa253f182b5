/*
 * Both ambient switches build a category without option bits and pass it to applyState, where the
 * platform session is changed.
 */
#include "app/foundation/utilities/QVAudioSession.h"

#include <cstdio>
#include <mutex>

#include "platform/media/AudioSession.h"

QVAudioSessionState QVAudioSessionState::audioSessionStateFromSession(const pf::AudioSession& session) {
    return QVAudioSessionState(session.category(), session.categoryOptions());
}

QVAudioSession::QVAudioSession(std::shared_ptr<pf::AudioSession> audioSession)
    : audioSession_(audioSession ? std::move(audioSession) : pf::AudioSession::sharedInstance()) {}

void QVAudioSession::enableAmbientPlayback() {
    applyState(QVAudioSessionState(pf::AudioSession::CategoryAmbient, 0));
}

// Sets solo ambient whatever was active before; to return to an earlier category, capture it with
// audioSessionStateFromSession first and hand it to applyState.
void QVAudioSession::disableAmbientPlayback() {
    applyState(QVAudioSessionState(pf::AudioSession::CategorySoloAmbient, 0));
}

void QVAudioSession::applyState(const QVAudioSessionState& state) {
    // Not recursive: nothing that setCategory calls synchronously may come back here.
    static std::mutex classLock;
    std::lock_guard lock(classLock);
    const pf::Status status = audioSession_->setCategory(state.category(), state.categoryOptions());
    if (!status.ok())
        std::fprintf(stderr, "Failed changing audio session category: %s\n",
                     status.error().localizedDescription().c_str());
}
