#pragma once

#include <memory>
#include <opencv2/core/types.hpp>

class MVImageProcessor;
class MVTexture;
class MVView;
class QVFeatureViewController;

// The processor of a feature screen and the textures it works on: the full-size output texture,
// the flattened texture that replaces the photo as the processor's input after a flatten, what
// the processor can do (draw straight to the screen, process a part of the output), whether it
// stands at its defaults, and the canvas content it makes (as a whole, in part, or straight into
// the canvas framebuffer while processToScreen is on). A processor that draws the screen itself
// and whose processing only draws leaves the full-size result behind the screen until it is
// asked for.
//
// The screen owns it and stays the canvas's draw delegate; its observable keys
// ("imageProcessorAtPassthroughState", "showOriginal", "flattenedTexture") are the screen's.
// Main thread only.
class QVFeatureProcessing {
public:
    explicit QVFeatureProcessing(QVFeatureViewController& screen) : screen_(screen) {}
    QVFeatureProcessing(const QVFeatureProcessing&) = delete;
    QVFeatureProcessing& operator=(const QVFeatureProcessing&) = delete;

    const std::shared_ptr<MVImageProcessor>& processor() const { return processor_; }
    // Takes the processor and notes what it can do.
    void setProcessor(std::shared_ptr<MVImageProcessor> processor);
    bool supportsScreenProcessing() const { return supportsScreenProcessing_; }
    bool supportsPartialProcessing() const { return supportsPartialProcessing_; }
    bool defersFullSizeResult() const { return defersFullSizeResult_; }

    // The output texture, made with the properties of the session's main screen texture.
    void createOutputTexture();
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    void setOutputTexture(std::shared_ptr<MVTexture> texture) { outputTexture_ = std::move(texture); }
    const std::shared_ptr<MVTexture>& flattenedTexture() const { return flattenedTexture_; }
    void setFlattenedTexture(std::shared_ptr<MVTexture> texture);
    // The output becomes the processor's input (the flattened texture); raises when the processor
    // changed the size.
    void flattenOutput();
    // The flattened texture once there is one, otherwise the session's main screen texture.
    std::shared_ptr<MVTexture> inputTexture() const;

    bool atDefaultState() const { return atDefaultState_; }
    void setAtDefaultState(bool atDefault);
    bool atPassthroughState() const;
    bool processToScreen() const { return processToScreen_; }
    void setProcessToScreen(bool processToScreen) { processToScreen_ = processToScreen; }
    bool showOriginal() const { return showOriginal_; }
    void setShowOriginal(bool showOriginal);

    // Content: runs the processor over the rectangle (partial processing) or as a whole.
    void updateContentInRect(const cv::Rect2d& rect);
    // Draws the visible rectangle straight into the bound framebuffer; false without screen
    // processing.
    bool drawContentInRect(const cv::Rect2d& rect, cv::Size2d framebufferSize);
    // The canvas's processed content pass: false when the canvas is to show the output texture.
    bool drawProcessedContent(MVView& view, const cv::Rect2d& visibleContentRect);
    // The session's photo while the original shows.
    std::shared_ptr<MVTexture> alternativeContentTexture() const;

    bool outputBehindScreen() const { return outputBehindScreen_; }
    // Renders the full-size result when it is behind the screen. The screen waits for an
    // accept's background rendering first, which brings it up to date itself.
    void bringOutputUpToDate() const;
    void setOutputBehindScreen(bool behind) const { outputBehindScreen_ = behind; }
    // After the history changed the processor: processes it, or redraws the canvas and leaves the
    // full-size result behind the screen.
    void showAfterHistoryChange();

    // The processor and the textures, for the screen's going.
    std::shared_ptr<MVImageProcessor> takeProcessor() { return std::move(processor_); }
    std::shared_ptr<MVTexture> takeOutputTexture() { return std::move(outputTexture_); }
    std::shared_ptr<MVTexture> takeFlattenedTexture() { return std::move(flattenedTexture_); }

private:
    void renderFullSizeResult() const;

    QVFeatureViewController& screen_;
    std::shared_ptr<MVImageProcessor> processor_;
    std::shared_ptr<MVTexture> outputTexture_;
    std::shared_ptr<MVTexture> flattenedTexture_;
    bool supportsScreenProcessing_ = false;
    bool supportsPartialProcessing_ = false;
    // The processor draws the screen itself and its processing only draws (QVOutputOnlyProcessing).
    bool defersFullSizeResult_ = false;
    bool atDefaultState_ = false;
    bool processToScreen_ = false;
    bool showOriginal_ = false;
    mutable bool outputBehindScreen_ = false;
};
