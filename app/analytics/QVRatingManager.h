#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/ui/services/StoreRatingPrompt.h"

class QVStorageManager;

// What the rating manager counts: finished shares and, per screen key, acceptances with changes.
struct QVRatingManagerUsage {
    std::uint64_t shareCount = 0;
    std::map<std::string, std::uint64_t> featuresUseCount;

    pf::Dictionary dictionary() const;
    static pf::Result<QVRatingManagerUsage> fromValue(const pf::Value& value);
    bool operator==(const QVRatingManagerUsage&) const = default;
};

// The settings the rating manager gives the store-rating prompt.
struct QVRatingPromptSettings {
    bool useAllAvailableLanguages = false;
    double daysUntilPrompt = 1.0;
    std::uint64_t usesUntilPrompt = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t eventsUntilPrompt = 1;
    bool promptAtLaunch = false;
};

class QVRatingPromptDelegate {
public:
    virtual ~QVRatingPromptDelegate() = default;
    virtual void ratingPromptDidOptToRate() = 0;
    virtual void ratingPromptDidDecline() = 0;
    virtual void ratingPromptDidOptToRemindLater() = 0;
    virtual void ratingPromptDidDisplayAlert() = 0;
};

// The store-rating prompt as the rating manager uses it: its settings, its delegate and the
// significant-event call.
class QVRatingPromptControl {
public:
    virtual ~QVRatingPromptControl() = default;
    virtual void applySettings(const QVRatingPromptSettings& settings) = 0;
    virtual void setDelegate(std::weak_ptr<QVRatingPromptDelegate> delegate) = 0;
    virtual void logEvent(bool deferPrompt) = 0;
};

// Decides when the user has used the application enough to be asked for a rating: three finished
// shares, or five acceptances with changes of one feature. Keeps its counts in the store under
// "Rating"; a stored record that cannot be read is set aside under "Rating.SetAside" with a logged
// error, and counting starts again.
class QVRatingManager : public pf::Object, public QVRatingPromptDelegate {
    PF_CLASS(QVRatingManager, pf::Object)
public:
    static std::shared_ptr<QVRatingManager> make(std::shared_ptr<QVRatingPromptControl> prompt,
                                                 std::shared_ptr<QVStorageManager> storage);

    void start();
    void handleEvent(const std::shared_ptr<pf::Object>& event);
    bool readyForRating() const;
    std::uint64_t maxFeatureUses() const;
    QVRatingManagerUsage usage() const;
    QVRatingManagerUsage readUsage();
    void saveUsage(const QVRatingManagerUsage& usage);

    void ratingPromptDidOptToRate() override;
    void ratingPromptDidDecline() override;
    void ratingPromptDidOptToRemindLater() override;
    void ratingPromptDidDisplayAlert() override;

    static const QVRatingPromptSettings& promptSettings();

private:
    void attemptRatingIfNeededLocked(std::unique_lock<std::mutex>& lock);
    bool readyLocked() const;
    void postChoice(const std::string& key);

    std::shared_ptr<QVRatingPromptControl> prompt_;
    std::shared_ptr<QVStorageManager> storage_;
    mutable std::mutex mutex_;
    QVRatingManagerUsage usage_;
};

// The store's rating prompt behind the rating manager's view of it: settings are applied at launch
// (which is when the prompt counts a use), and the prompt's four choices reach the delegate.
class QVStoreRatingPromptControl : public QVRatingPromptControl,
                                   public pf::StoreRatingPromptDelegate,
                                   public std::enable_shared_from_this<QVStoreRatingPromptControl> {
public:
    explicit QVStoreRatingPromptControl(std::shared_ptr<pf::StoreRatingPrompt> prompt) : prompt_(std::move(prompt)) {}

    void applySettings(const QVRatingPromptSettings& settings) override;
    void setDelegate(std::weak_ptr<QVRatingPromptDelegate> delegate) override;
    void logEvent(bool deferPrompt) override;

    void ratingPromptDidOptToRate() override;
    void ratingPromptDidDecline() override;
    void ratingPromptDidOptToRemindLater() override;
    void ratingPromptDidDisplayAlert() override;

    const std::shared_ptr<pf::StoreRatingPrompt>& prompt() const { return prompt_; }

private:
    std::shared_ptr<pf::StoreRatingPrompt> prompt_;
    std::weak_ptr<QVRatingPromptDelegate> delegate_;
};
