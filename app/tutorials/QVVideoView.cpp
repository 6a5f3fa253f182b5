/*
 * Plays one video in a player layer and turns the player's status and end into delegate calls.
 * setVideoURL pauses the old player, makes a new one and hands it to setPlayer, which watches its
 * status; only once it is ready does the view subscribe to its end. Callbacks hold the view
 * weakly, so they do not keep it alive.
 */
#include "app/tutorials/QVVideoView.h"

std::shared_ptr<QVVideoView> QVVideoView::make(const pf::Rect& frame) {
    return std::make_shared<QVVideoView>(frame);
}

QVVideoView::QVVideoView(const pf::Rect& frame) : pf::View(frame, pf::PlayerLayer::make()) {}

// player() hands the player out, so it may outlive the view; pausing keeps it from playing on
// without one.
QVVideoView::~QVVideoView() {
    statusObservation_ = pf::Observation();
    endToken_.reset();
    if (player_) player_->pause();
}

// The cast holds because the constructor gives the view a PlayerLayer.
pf::PlayerLayer& QVVideoView::playerLayer() const {
    return static_cast<pf::PlayerLayer&>(*layer());
}

std::shared_ptr<pf::VideoPlayer> QVVideoView::createPlayerForURL(const pf::Url& url) {
    return pf::VideoPlayer::make(url);
}

void QVVideoView::setVideoURL(std::optional<pf::Url> url) {
    stop();
    videoURL_ = std::move(url);
    setPlayer(videoURL_ ? createPlayerForURL(*videoURL_) : nullptr);
}

void QVVideoView::setPlayer(std::shared_ptr<pf::VideoPlayer> player) {
    // The old player's status and end no longer concern this view.
    statusObservation_ = pf::Observation();
    endToken_.reset();
    player_ = std::move(player);
    playerLayer().setPlayer(player_);
    if (!player_) return;
    // Needs the view to be owned by a shared_ptr, so a player cannot be set from a constructor.
    std::weak_ptr<QVVideoView> weak = std::static_pointer_cast<QVVideoView>(shared_from_this());
    // Initial asks for the present status too, so a player that is already ready when installed is
    // not missed.
    statusObservation_ = player_->observe(
        "status", pf::ObservingOptions::Initial | pf::ObservingOptions::New, [weak](const pf::KeyValueChange& change) {
            auto self = weak.lock();
            if (!self) return;
            switch (static_cast<pf::VideoPlayerStatus>(change.newValue.intValue())) {
                case pf::VideoPlayerStatus::ReadyToPlay: self->playerBecameReady(); break;
                case pf::VideoPlayerStatus::Failed: self->playerFailed(); break;
                case pf::VideoPlayerStatus::Unknown: break;
            }
        });
}

void QVVideoView::playerBecameReady() {
    std::weak_ptr<QVVideoView> weak = std::static_pointer_cast<QVVideoView>(shared_from_this());
    // Limited to player_, so the end of another view's video is not heard. Assigning the token
    // replaces an earlier subscription.
    endToken_ = pf::NotificationCenter::defaultCenter()->addObserver(
        pf::VideoPlayer::DidPlayToEndTimeNotification, player_, [weak](const pf::Notification&) {
            if (auto self = weak.lock()) self->playerReachedEnd();
        });
    if (auto d = delegate()) d->videoDidLoad(*this);
}

void QVVideoView::playerFailed() {
    if (auto d = delegate()) {
        // A player that gives no error is reported with an empty one, so the delegate still hears
        // of the failure.
        const pf::Error error = player_ && player_->error() ? *player_->error() : pf::Error();
        d->videoError(*this, error);
    }
}

void QVVideoView::playerReachedEnd() {
    const std::shared_ptr<pf::VideoPlayer> ended = player_;
    if (auto d = delegate()) d->videoDidEndPlayback(*this);
    // A delegate that put in another video meanwhile has the new one play as it chose.
    if (loop_ && player_ && player_ == ended) {
        player_->seekToZero();
        player_->play();
    }
}

void QVVideoView::play() {
    if (player_) player_->play();
}

void QVVideoView::pause() {
    if (player_) player_->pause();
}

void QVVideoView::stop() {
    pause();
}
