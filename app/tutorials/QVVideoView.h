#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Url.h"
#include "platform/media/VideoPlayer.h"
#include "platform/runtime/Observation.h"
#include "platform/ui/render/PlayerLayer.h"
#include "platform/ui/views/View.h"

class QVVideoView;

// What a video view tells its delegate; each operation is optional (does nothing by default).
class QVVideoViewDelegate {
public:
    virtual ~QVVideoViewDelegate() = default;
    // The player has become ready to play.
    virtual void videoDidLoad(QVVideoView& /*view*/) {}
    // The player has failed, with its error.
    virtual void videoError(QVVideoView& /*view*/, const pf::Error& /*error*/) {}
    // The current video has played to its end.
    virtual void videoDidEndPlayback(QVVideoView& /*view*/) {}
};

// Shows one video file, aspect fit, on a player layer, and by default loops it: at the end it
// seeks back to the start and plays on. Playing is the caller's business (play(), before or after
// readiness); the view starts playing by itself only after an end when it loops. Sound is not its
// concern. A replaced player's notices no longer reach the delegate.
class QVVideoView : public pf::View {
public:
    static std::shared_ptr<QVVideoView> make(const pf::Rect& frame = pf::Rect::zero());
    explicit QVVideoView(const pf::Rect& frame = pf::Rect::zero());
    ~QVVideoView() override;

    const std::optional<pf::Url>& videoURL() const { return videoURL_; }
    // Stops, keeps the URL and installs a new player for it (none for nothing).
    void setVideoURL(std::optional<pf::Url> url);
    const std::shared_ptr<pf::VideoPlayer>& player() const { return player_; }
    void setPlayer(std::shared_ptr<pf::VideoPlayer> player);
    // A new player of the URL; the view's tests and subclasses may give another.
    virtual std::shared_ptr<pf::VideoPlayer> createPlayerForURL(const pf::Url& url);

    bool loop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    std::shared_ptr<QVVideoViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVVideoViewDelegate>& delegate) { delegate_ = delegate; }

    void play();
    void pause();
    // Pauses where it is, without rewinding.
    void stop();

private:
    pf::PlayerLayer& playerLayer() const;
    void playerBecameReady();
    void playerFailed();
    void playerReachedEnd();

    std::optional<pf::Url> videoURL_;
    std::shared_ptr<pf::VideoPlayer> player_;
    bool loop_ = true;
    std::weak_ptr<QVVideoViewDelegate> delegate_;
    pf::Observation statusObservation_;
    pf::NotificationToken endToken_;
};
