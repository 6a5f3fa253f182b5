/*
 * Turns property changes made inside animation blocks into layer animations. A block pushes its
 * settings on a per-thread stack while its closure runs, and when the layer asks its view for an
 * action, the innermost entry decides whether a basic or spring animation is built. In a keyframe
 * block the same request records the property instead; the values are read back from the layer
 * after each keyframe, and one keyframe animation per recorded property is added at the end.
 * Completions hang on a group that is closed after the closure has returned.
 */
#include "platform/ui/views/View.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/animation/BasicAnimation.h"
#include "platform/ui/animation/KeyframeAnimation.h"
#include "platform/ui/animation/SpringAnimation.h"
#include "platform/ui/render/RenderServer.h"
#include "platform/ui/render/Transaction.h"

// A view's animation blocks: the block settings in force while the changes run, the animations the
// view's layer is given for the properties they change, and keyframe blocks recorded and turned
// into keyframe animations.

namespace pf {

namespace {

// The settings of the view animation block being run, innermost last. A block with animations
// off stands for performWithoutAnimation.
struct AnimationBlock {
    bool animates = true;
    double duration = 0, delay = 0;
    ViewAnimationOptions options = ViewAnimationOptionNone;
    bool spring = false;
    double dampingRatio = 1, velocity = 0;
};

// BlockScope pushes and pops entries, and actionForLayer reads the back one. An inner block
// therefore replaces the outer settings as a whole and inherits nothing from them.
thread_local std::vector<AnimationBlock> tBlocks;

// The keyframe block being recorded: the properties its keyframes change, each with the value it
// showed before and the values its keyframes reach, and when.
struct KeyframeTrack {
    // Weak, so that recording does not keep a view alive; a view that is gone is skipped both when
    // values are read and when animations are added.
    std::weak_ptr<View> view;
    std::string key;
    Value initial;
    // Times rise from entry to entry and stay above 0, because the finished animation gets its own
    // entry at 0 from `initial`.
    std::vector<std::pair<double, Value>> reached;  // (fraction of the duration, value)
};
struct KeyframeRecording {
    double frameStart = 0, frameLength = 1;
    std::vector<KeyframeTrack> tracks;
    // Properties changed in the keyframe being run, read once it has run.
    std::vector<std::size_t> pending;
};
// Points at a local of animateKeyframesWithDuration while its closure runs and is null otherwise.
// A non-null value makes actionForLayer record instead of animate.
thread_local KeyframeRecording* tKeyframes = nullptr;
thread_local bool tAnimationsEnabled = true;

// Keeps the block stack and the transaction's group stack in step with the C++ scope, so both are
// popped even if the closure throws. Copying is off because a copy would pop a second time.
class BlockScope {
public:
    explicit BlockScope(AnimationBlock block, std::shared_ptr<CompletionGroup> group = nullptr) : group_(group) {
        tBlocks.push_back(block);
        if (group_) Transaction::pushCompletionGroup(group_);
    }
    ~BlockScope() {
        if (group_) Transaction::popCompletionGroup();
        tBlocks.pop_back();
    }
    BlockScope(const BlockScope&) = delete;
    BlockScope& operator=(const BlockScope&) = delete;

private:
    std::shared_ptr<CompletionGroup> group_;
};

// Changes to other keys inside a block take effect without an animation from here.
bool isViewAnimatableKey(std::string_view key) {
    return key == "bounds" || key == "position" || key == "transform" || key == "opacity" || key == "backgroundColor";
}

// The curve sits in four bits from bit 16: options of 2 << 16 shift down to 2 and give ease-out.
// Values without a case, 0 among them, give ease-in-ease-out.
TimingFunction curveFor(ViewAnimationOptions options) {
    switch ((unsigned(options) >> 16) & 0xF) {
        case 1:
            return TimingFunction::named(TimingFunction::Name::EaseIn);
        case 2:
            return TimingFunction::named(TimingFunction::Name::EaseOut);
        case 3:
            return TimingFunction::named(TimingFunction::Name::Linear);
        default:
            return TimingFunction::named(TimingFunction::Name::EaseInEaseOut);
    }
}

}  // namespace

// Layer delegate: animations for the changes made inside a block --------------------------------

std::optional<std::shared_ptr<Animation>> View::actionForLayer(const Layer& layer, std::string_view key) {
    // Returned inside the optional, this is an engaged optional holding a null pointer, which is
    // different from an empty optional.
    const std::shared_ptr<Animation> none;
    if (&layer != layer_.get() || tBlocks.empty() || !tAnimationsEnabled) return none;
    // A view still being made (its constructor sets its looks) starts where it is put.
    if (weak_from_this().expired()) return none;
    const AnimationBlock& block = tBlocks.back();
    if (!block.animates || !isViewAnimatableKey(key)) return none;
    if (tKeyframes) {
        // Recorded now, animated once every keyframe has run; the change itself applies at once.
        auto& tracks = tKeyframes->tracks;
        auto it = std::find_if(tracks.begin(), tracks.end(),
                               [&](const KeyframeTrack& t) { return t.view.lock().get() == this && t.key == key; });
        if (it == tracks.end()) {
            // The start value comes from the presentation layer, so a property already in motion
            // continues from where it is seen and not from its model value. It is taken at the
            // first change alone; later keyframes of the same property reuse the track.
            auto before = layer.presentationLayer()->valueForKeyPath(key);
            if (!before) return none;
            tracks.push_back({self(), std::string(key), *before, {}});
            it = tracks.end() - 1;
        }
        const auto index = std::size_t(it - tracks.begin());
        if (std::find(tKeyframes->pending.begin(), tKeyframes->pending.end(), index) == tKeyframes->pending.end())
            tKeyframes->pending.push_back(index);
        return none;
    }

    std::shared_ptr<BasicAnimation> animation;
    if (block.spring) {
        // A spring takes its course from the damping ratio and velocity, so the curve bits of the
        // options have no effect on this path.
        animation = SpringAnimation::withDuration(std::string(key), block.duration, block.dampingRatio, block.velocity);
    } else {
        animation = BasicAnimation::withKeyPath(std::string(key));
        animation->setDuration(block.duration);
        animation->setTimingFunction(curveFor(block.options));
    }
    // The model value already holds the end state while the delay runs. Filling backwards shows
    // the start value until the begin time; without it the view would jump to its end state, then
    // back when the animation starts.
    if (block.delay > 0) {
        animation->setBeginTime(RenderServer::shared().now() + block.delay);
        animation->setFillMode(FillMode::Backwards);
    }
    if (block.options & ViewAnimationOptionRepeat) animation->setRepeatCount(INFINITY);
    if (block.options & ViewAnimationOptionAutoreverse) animation->setAutoreverses(true);
    if (!(block.options & ViewAnimationOptionAllowUserInteraction)) {
        // Raised here and lowered when the animation stops, so overlapping animations on one view
        // add up. The stop handler holds the view weakly, so the animation does not prolong its
        // life, and the count is kept from going below zero.
        ++blockingAnimations_;
        std::weak_ptr<View> weak = self();
        animation->setDidStop([weak](const Animation&, bool) {
            if (auto v = weak.lock()) v->blockingAnimations_ = std::max(0, v->blockingAnimations_ - 1);
        });
    }
    return animation;
}

// Animation blocks -------------------------------------------------------------------------------

namespace {

void runBlock(AnimationBlock block, const std::function<void()>& animations, View::Completion completion) {
    // The completion is posted to the main queue rather than called in place, so it does not run
    // inside whatever finishes the group. An empty completion is accepted.
    auto group = std::make_shared<CompletionGroup>([completion = std::move(completion)](bool finished) {
        if (completion) DispatchQueue::main()->async([completion, finished] { completion(finished); });
    });
    if (animations) {
        // A block that does not animate leaves its group off the transaction's stack, so
        // animations added meanwhile are not collected for this completion. The inner braces end
        // the scope before the group is closed.
        BlockScope scope(block, block.animates ? group : nullptr);
        animations();
    }
    group->close();
}

}  // namespace

void View::animateWithDuration(double duration, const std::function<void()>& animations, Completion completion) {
    animateWithDuration(duration, 0, ViewAnimationOptionNone, animations, std::move(completion));
}

void View::animateWithDuration(double duration, double delay, ViewAnimationOptions options,
                               const std::function<void()>& animations, Completion completion) {
    AnimationBlock block;
    // Zero, negative and NaN durations fail this test: the changes still run, but at once.
    block.animates = duration > 0;
    block.duration = duration;
    block.delay = delay;
    block.options = options;
    runBlock(block, animations, std::move(completion));
}

void View::animateWithDuration(double duration, double delay, double dampingRatio, double velocity,
                               ViewAnimationOptions options, const std::function<void()>& animations,
                               Completion completion) {
    AnimationBlock block;
    block.animates = duration > 0;
    block.duration = duration;
    block.delay = delay;
    block.options = options;
    block.spring = true;
    block.dampingRatio = dampingRatio;
    block.velocity = velocity;
    runBlock(block, animations, std::move(completion));
}

namespace {

// Reads the values that the keyframe just run gave its properties.
void closeKeyframe(KeyframeRecording& recording) {
    for (std::size_t index : recording.pending) {
        KeyframeTrack& track = recording.tracks[index];
        auto view = track.view.lock();
        if (!view) continue;
        // Recorded changes were applied straight away, so the layer's own value is what the
        // keyframe set. If the keyframe changed the property twice, the last value counts.
        auto value = view->layer()->valueForKeyPath(track.key);
        if (!value) continue;
        // Example: a property first changed in a keyframe from 0.5 to 0.75 gets (0.5, initial) and
        // then (0.75, value), so it rests for half the duration before it moves. A keyframe from 0
        // to 0.5 adds no holding entry, since its start is not past `last`.
        const double start = recording.frameStart, end = recording.frameStart + recording.frameLength;
        const double last = track.reached.empty() ? 0 : track.reached.back().first;
        const Value held = track.reached.empty() ? track.initial : track.reached.back().second;
        // The value holds from the previous keyframe until this one starts.
        if (start > last + 1e-9) track.reached.emplace_back(start, held);
        // A keyframe ending no later than the last entry replaces that entry's value instead of
        // adding an earlier time, which keeps the times in order. A zero-length keyframe at 0 on
        // an empty track is entered at 1e-9, just after the initial value.
        if (end > (track.reached.empty() ? 0 : track.reached.back().first) + 1e-9 || track.reached.empty())
            track.reached.emplace_back(std::max(end, 1e-9), *value);
        else
            track.reached.back().second = *value;
    }
    recording.pending.clear();
}

// The mode sits in three bits from bit 10: 3 << 10 shifts down to 3 and gives cubic. Values
// without a case are linear.
KeyframeAnimation::CalculationMode modeFor(ViewKeyframeAnimationOptions options) {
    switch ((unsigned(options) >> 10) & 7u) {
        case 1:
            return KeyframeAnimation::CalculationMode::Discrete;
        case 3:
        case 4:
            return KeyframeAnimation::CalculationMode::Cubic;
        default:
            return KeyframeAnimation::CalculationMode::Linear;
    }
}

}  // namespace

void View::animateKeyframesWithDuration(double duration, double delay, ViewKeyframeAnimationOptions options,
                                        const std::function<void()>& animations, Completion completion) {
    if (!(duration > 0) || tKeyframes) {
        // At once, or inside another keyframe block, whose keyframe these changes join.
        AnimationBlock block;
        // Inside another keyframe block this must be true, or actionForLayer would return before
        // it reaches the recording branch.
        block.animates = tKeyframes != nullptr;
        // The 1 is never used as a time: while recording, actionForLayer returns before it reads
        // the duration. The outer block's duration, delay and options apply to these changes.
        block.duration = tKeyframes ? 1 : 0;
        runBlock(block, animations, std::move(completion));
        return;
    }
    auto group = std::make_shared<CompletionGroup>([completion = std::move(completion)](bool finished) {
        if (completion) DispatchQueue::main()->async([completion, finished] { completion(finished); });
    });
    KeyframeRecording recording;
    {
        AnimationBlock block;
        block.duration = duration;
        block.delay = delay;
        BlockScope scope(block, group);
        struct Restore {
            // `recording` is a local, so the pointer must be cleared even when the closure throws;
            // otherwise later changes on this thread would write to a dead object.
            ~Restore() { tKeyframes = nullptr; }
        } restore;
        tKeyframes = &recording;
        if (animations) animations();
        // Changes outside any keyframe take the whole duration.
        recording.frameStart = 0;
        recording.frameLength = 1;
        closeKeyframe(recording);
        tKeyframes = nullptr;

        // Taken once, so that the animations of the whole block share one begin time. They are
        // added while the scope is still open, with the block's group still pushed.
        const double begin = RenderServer::shared().now() + std::max(0.0, delay);
        for (KeyframeTrack& track : recording.tracks) {
            auto view = track.view.lock();
            // Skipping a track loses just its motion; the view already has its final values.
            if (!view || track.reached.empty() || !tAnimationsEnabled) continue;
            Array values{track.initial};
            std::vector<double> times{0};
            for (auto& [time, value] : track.reached) {
                // Start plus length can round to slightly more than 1, so the time is capped.
                times.push_back(std::min(time, 1.0));
                values.push_back(value);
            }
            // Holds the last value to the end: a single keyframe from 0.5 to 0.75 ends up with
            // times 0, 0.5, 0.75, 1 and values initial, initial, value, value.
            if (times.back() < 1) {
                times.push_back(1);
                values.push_back(values.back());
            }
            auto animation = KeyframeAnimation::withKeyPath(track.key);
            animation->setValues(std::move(values));
            animation->setKeyTimes(std::move(times));
            animation->setCalculationMode(modeFor(options));
            animation->setDuration(duration);
            animation->setBeginTime(begin);
            if (delay > 0) animation->setFillMode(FillMode::Backwards);
            if (!(options & ViewKeyframeAnimationOptionAllowUserInteraction)) {
                ++view->blockingAnimations_;
                std::weak_ptr<View> weak = view;
                animation->setDidStop([weak](const Animation&, bool) {
                    if (auto v = weak.lock()) v->blockingAnimations_ = std::max(0, v->blockingAnimations_ - 1);
                });
            }
            view->layer()->addAnimation(*animation, track.key);
        }
    }
    group->close();
}

void View::addKeyframeWithRelativeStartTime(double frameStartTime, double frameRelativeDuration,
                                            const std::function<void()>& animations) {
    if (!animations) return;
    // Outside a keyframe block there is no duration to be relative to, so the changes are applied
    // without animation.
    if (!tKeyframes) {
        performWithoutAnimation(animations);
        return;
    }
    // Changes made so far outside keyframes are read first, as whole-duration ones.
    const double start = std::isfinite(frameStartTime) ? std::clamp(frameStartTime, 0.0, 1.0) : 0.0;
    // The keyframe is cut at the end of the duration: start 0.8 with length 0.5 leaves a length of
    // 0.2. Non-finite input becomes 0 first, because clamping would let NaN through.
    const double length =
        std::isfinite(frameRelativeDuration) ? std::clamp(frameRelativeDuration, 0.0, 1.0 - start) : 0.0;
    KeyframeRecording& recording = *tKeyframes;
    recording.frameStart = 0;
    recording.frameLength = 1;
    // Empties `pending`, so that the second call reads just what this keyframe changes. Without
    // it, earlier changes would be given this keyframe's times.
    closeKeyframe(recording);
    recording.frameStart = start;
    recording.frameLength = length;
    animations();
    closeKeyframe(recording);
}

void View::performWithoutAnimation(const std::function<void()>& changes) {
    AnimationBlock block;
    block.animates = false;
    BlockScope scope(block);
    // Animation blocks run inside do not animate either, as on the platform.
    struct Restore {
        // Restores the earlier setting instead of turning animations on, so nested calls, and
        // calls made while animations are disabled, leave them off.
        bool enabled = tAnimationsEnabled;
        ~Restore() { tAnimationsEnabled = enabled; }
    } restore;
    tAnimationsEnabled = false;
    if (changes) changes();
}

bool View::areAnimationsEnabled() {
    return tAnimationsEnabled;
}

// Applies to the calling thread. A call made inside performWithoutAnimation lasts until that
// function returns and restores its saved setting.
void View::setAnimationsEnabled(bool enabled) {
    tAnimationsEnabled = enabled;
}

}  // namespace pf
