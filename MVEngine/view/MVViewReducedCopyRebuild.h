#pragma once

#include <functional>
#include <memory>
#include <opencv2/core/types.hpp>
#include <string>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/ui/render/RenderServer.h"

class MVGPUQueue;
class MVTexture;

// Draws a canvas's whole reduced copy of its content anew on the GPU queue, into levels of its
// own, while the canvas keeps showing the levels it has: the first level a smoothed halving of the
// content, each deeper one drawn from the content through the levels before it, as the canvas's
// own chains draw them.
//
// The queue reads the content by GL name, through a sampler object of its own (the canvas keeps
// setting the content's sampling parameters meanwhile), and writes the new levels through
// framebuffers made and deleted inside its block, with programs linked for the queue's context.
// The content is kept alive here and never touched on the queue's thread. The new levels are handed over on the calling thread once every
// command that drew them has completed. Main thread only, apart from the queued block.
class MVViewReducedCopyRebuild {
public:
    // Starts the redraw of `content` (its whole pixels as they are now) into levels of
    // `levelSizes`, largest first; `finished` runs on the queue's completion queue afterwards,
    // unless the rebuild went first. Needs the calling thread's current context, whose commands
    // issued so far (the content's writes) the queue waits for.
    static std::shared_ptr<MVViewReducedCopyRebuild> start(std::shared_ptr<MVTexture> content,
                                                           std::vector<cv::Size2d> levelSizes, MVGPUQueue& queue,
                                                           std::function<void()> finished);
    // Work not started never runs; work under way is waited for.
    ~MVViewReducedCopyRebuild();
    MVViewReducedCopyRebuild(const MVViewReducedCopyRebuild&) = delete;
    MVViewReducedCopyRebuild& operator=(const MVViewReducedCopyRebuild&) = delete;

    const std::shared_ptr<MVTexture>& content() const { return content_; }
    bool isFinished() const;
    // The new levels once finished, or why they could not be drawn. Once only.
    pf::Result<std::vector<std::shared_ptr<MVTexture>>> takeLevels();

    // Changes of the content after the rebuild read it, followed as the reduced copy follows
    // them: a rectangle the content changed in, from generation `from` to `to`. A change that
    // does not follow the last one seen leaves the new levels unaccounted for.
    void addChangedRect(const cv::Rect2d& rect, const std::string& from, const std::string& to);
    // The content's generation the new levels account for, with `changedRect` (empty when none).
    const std::string& accountedGenerationID() const { return accountedGenerationID_; }
    const cv::Rect2d& changedRect() const { return changedRect_; }

    // Internal: the state shared with the queued block.
    struct State;

private:
    MVViewReducedCopyRebuild() = default;

    std::shared_ptr<State> state_;
    std::shared_ptr<MVTexture> content_;
    std::string accountedGenerationID_;
    cv::Rect2d changedRect_;
    // The screen is not settled until the new levels are handed over (or the rebuild goes).
    pf::RenderServer::AwaitedPicture awaited_;
};
