#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVImageProcessor.h"
#include "MVEngine/processors/framework/MVScreenProcessing.h"
#include "MVKit/MVQuad.h"
#include "MVKit/MVVector.h"
#include "app/feature/screen/objects/QVProcessorObjectInteraction.h"
#include "app/features/compose/QVCollageGridModel.h"
#include "app/features/compose/collage/QVCollageDragFrames.h"
#include "app/features/compose/collage/QVCollageProcessorObjectsHandler.h"
#include "app/foundation/appearance/QVAspectRatio.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Point.h"
#include "platform/graphics/Size.h"
#include "platform/runtime/BoundedProperty.h"
#include "platform/runtime/ClassDescription.h"

class QVCollageFullResolutionRender;
class QVCollageImageModel;
class QVCollageMaskProcessor;
class QVCollageSingleImageProcessor;
class QVFrameBaseProcessor;
class QVImageRequestOperation;

// Told after every rendering to the output texture which cell is selected.
class QVSelectedImageModelDelegate {
public:
    virtual ~QVSelectedImageModelDelegate() = default;
    virtual void selectedImageModelReady(const std::shared_ptr<QVCollageImageModel>& selectedImageModel) = 0;
};

// Composes up to fifteen photos into one image laid out by a grid of cells, with separators and a
// background painted by the frame processor in a plain colour or a pattern.
//
// Cells: a pool of exactly 15 cell models; the grid's cells are always the pool's first entries,
// in the same order, and also the objects handler's objects. Pool models keep their photos while
// they are out of the grid, so a photo that left the grid when it shrank comes back when it grows.
// One cell is always selected; the selected cell's placement (translation from its centre,
// scaling, rotation) is mirrored by the selectedImage… properties.
//
// Collage size: the long side is collageMaxDimension, the short side follows the aspect ratio;
// inverseRatio turns the collage tall. The square grid is squeezed along the short axis.
//
// Rendering (preprocess, then postprocess, or postprocessToFrameBuffer): a grid update rebuilds
// the cells' quads, the mask processor (separator mask and cell map), the output textures, every
// cell's photo into the composite and the frame processor; otherwise only the selected cell's
// photo is drawn again when it changed. The frame processor paints separators and background over
// the composite into outputTexture. While a photo is dragged onto another cell to swap the two,
// the dragged photo is drawn on top, unclipped and unrotated, and its own cell shows its old
// placement at alpha 0.6. A cell without a photo is painted by the frame processor like the
// separators, the same on screen, during a drag and in the accepted result.
//
// Photos load one at a time into the selected cell; a newer load or the processor's end cancels a
// running one and nothing a superseded load reports acts. isReady is NO exactly while a load or a
// full-resolution render runs.
//
// processFullResWithCollageMaxDimension renders the whole collage at another long side, loading
// every photo at the device's full size one after another, and hands over a copy; the cells'
// placements and quads are saved before and restored afterwards. finalOutputTexture gives the
// same rendering at the working size without loading: no drag, blank cells as the frame.
//
// Main thread only, with the GL context current. Photo callbacks arrive on the main queue.
class QVCollageProcessor : public MVImageProcessor,
                           public MVScreenProcessing,
                           public QVProcessorObjectInteraction,
                           public QVCollageImageModelReplacementDelegate {
    PF_CLASS(QVCollageProcessor, MVImageProcessor)
    MV_INPUT_MODEL_PROPERTY_KEYS("selectedImageAsset", "grid", "aspectRatio", "patternModelName", kMVDeclaredKeys)
    MV_NOT_PASSTHROUGH_FOR_DEFAULT_INPUT_MODEL

public:
    using ProgressBlock = std::function<void(double)>;
    using CompletionBlock = std::function<void(bool success, const std::optional<pf::Error>& error)>;
    using TextureCompletion = std::function<void(std::shared_ptr<MVTexture>)>;

    static constexpr std::size_t kMaxNumberOfCollageImages = 15;
    static constexpr double kMinSelectedImageScaling = 0.01;
    // The largest pixel count of a photo loaded for editing.
    static constexpr std::uint64_t kMaxLoadedPixelCount = 4194304;
    static constexpr double kSwitchingImageAlpha = 0.6;
    static constexpr double kImageMappingKeyValidator = 0.02;

    // The input must be given and the dimension positive (parameter assertions).
    QVCollageProcessor(std::shared_ptr<MVTexture> input, double collageMaxDimension);
    ~QVCollageProcessor() override;

    // ---- Input model ----

    const std::shared_ptr<pf::Object>& selectedImageAsset() const { return selectedImageAsset_; }
    void setSelectedImageAsset(std::shared_ptr<pf::Object> asset);
    std::shared_ptr<pf::Object> defaultSelectedImageAsset() const { return nullptr; }

    const std::shared_ptr<QVCollageGridModel>& grid() const { return grid_; }
    // An equal grid changes nothing; otherwise the cells follow it. A grid that validateGrid
    // refuses is refused with a logged error and the current grid kept.
    void setGrid(std::shared_ptr<QVCollageGridModel> grid);
    // A grid the cells can follow: given, with 1 to kMaxNumberOfCollageImages cells, none of
    // which crosses itself.
    static pf::Status validateGrid(const std::shared_ptr<QVCollageGridModel>& grid);
    std::shared_ptr<QVCollageGridModel> defaultGrid() const;

    QVAspectRatio aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(QVAspectRatio aspectRatio);
    QVAspectRatio defaultAspectRatio() const { return QVAspectRatio(QVAspectRatio1x1); }

    const std::string& patternModelName() const { return patternModelName_; }
    // A name the pattern catalogue lacks, the empty one among them, is refused with a logged error
    // and the current pattern kept.
    void setPatternModelName(std::string name);
    std::string defaultPatternModelName() const;

    // Colour the separators' pattern is tinted with.
    PF_BOUNDED_PROPERTY(MVVector3, color, Color, (MVVector3{0, 0, 0}), (MVVector3{1, 1, 1}), (MVVector3{1, 1, 1}))
    // Rounding of the cells' corners: 0 square, 1 a half of the cell's shorter side.
    PF_BOUNDED_PROPERTY(double, separatorCornerRoundness, SeparatorCornerRoundness, 0.0, 1.0, 0.0)
    // Width of the separators between cells: 0 none, 1 an eighth of the smallest cell's side.
    PF_BOUNDED_PROPERTY(double, separatorWidth, SeparatorWidth, 0.0, 1.0, 0.1)
    // Quarter turns of the grid; any count, four of them the grid as it is. A change lays the cells out anew.
    PF_BOUNDED_PROPERTY(std::uint64_t, gridRotations, GridRotations, std::uint64_t{0},
                        std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0}, shouldUpdateGrid_ = true)
    // Turns of the separators' pattern, an eighth of a turn each; any count.
    PF_BOUNDED_PROPERTY(std::uint64_t, patternRotations, PatternRotations, std::uint64_t{0},
                        std::numeric_limits<std::uint64_t>::max(), std::uint64_t{0})
    // Colour behind the cells, where no photo covers.
    PF_BOUNDED_PROPERTY(MVVector4, backgroundColor, BackgroundColor, (MVVector4{0, 0, 0, 0}), (MVVector4{1, 1, 1, 1}),
                        (MVVector4{0, 0, 0, 0}), switchingCellComposed_ = false)
    // The colour the cells' texture is cleared with: no part of a stored step.
    MV_NOT_STORED(backgroundColor)

    // Stored settings (undo steps, presets, projects) are checked whole before any key is set: a
    // model with a key missing or added, a value of the wrong kind or out of its range, a grid or
    // pattern name the setters would refuse, or an aspect ratio that names none is refused with a
    // logged error naming the key and why, and the collage keeps every setting it has.
    void setInputModel(const pf::Dictionary& model) override;
    pf::Status validateInputModel(const pf::Dictionary& model) const;

    // ---- The selected cell's placement (written through to the cell) ----

    double selectedImageRotation() const { return selectedImageRotation_; }
    void setSelectedImageRotation(double rotation);
    double selectedImageScaling() const { return selectedImageScaling_; }
    // At least kMinSelectedImageScaling (parameter assertion).
    void setSelectedImageScaling(double scaling);
    pf::Point selectedImageTranslationFromCenter() const { return selectedImageTranslationFromCenter_; }
    void setSelectedImageTranslationFromCenter(pf::Point translation);

    // ---- Cells, grid and size ----

    std::vector<std::shared_ptr<pf::Object>> objects() const;
    // Must be given; empties the handler and adds the objects in order.
    void setObjects(const std::vector<std::shared_ptr<pf::Object>>& objects);
    std::vector<std::shared_ptr<QVCollageImageModel>> cells() const;
    const std::vector<std::shared_ptr<QVCollageImageModel>>& objectsPool() const { return objectsPool_; }
    std::size_t numberOfCollageImages() const;
    std::size_t numberOfBlankCollageImagesInPool() const;
    std::size_t numberOfNonBlankCollageImages() const;

    double collageMaxDimension() const { return collageMaxDimension_; }
    bool inverseRatio() const { return inverseRatio_; }
    void setInverseRatio(bool inverseRatio);
    bool shouldUpdateGrid() const { return shouldUpdateGrid_; }
    bool shouldRenderSelectedImage() const { return shouldRenderSelectedImage_; }
    bool shouldRenderFullResImages() const { return shouldRenderFullResImages_; }

    // The grid's quads for the cells; with the collage's ratio of sides, the quads adapted to it.
    void resetImageModelsToGrid(std::optional<double> ratioOfSides = std::nullopt);
    void handleDecreasedNumberOfGridImages(std::size_t count);
    pf::Size calculateCollageSizeWithAspectRatio() const;
    std::shared_ptr<MVQuad> quadAdaptedToAspectRatio(const MVQuad& quad, double ratioOfSides) const;
    // The cells' quads for the collage's ratio of sides, then the mask and output textures at its size.
    void updateCollageWithAspectRatio();
    double minCollageCellDimension() const;
    double collageSeparatorWidthFactor() const;
    pf::Point centerOfModel(const QVCollageImageModel& cell) const;
    pf::Point originForImageModel(const QVCollageImageModel& cell) const;
    std::shared_ptr<QVCollageImageModel> imageModelCenterContainedIn(pf::Point point) const;

    // ---- Selection ----

    const std::shared_ptr<QVCollageImageModel>& selectedImageModel() const { return selectedImageModel_; }
    // One of the current cells (parameter assertion).
    void setSelectedImageModel(const std::shared_ptr<QVCollageImageModel>& cell);
    std::size_t selectedImageModelIndex() const;
    const std::shared_ptr<QVCollageImageModel>& nextSelectedImageModel() const { return nextSelectedImageModel_; }
    void updateNextBlankSelectedImageModel() { selectNextCell(true); }
    void updateNextNonBlankSelectedImageModel() { selectNextCell(false); }
    std::shared_ptr<MVQuad> tightContainingQuadForSelectedImageModel() const;
    double tightContainingQuadRadiusForSelectedImageModel() const;
    MVVector3 suggestedPatternColor() const;

    // ---- Photos ----

    void setSelectedImageAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress,
                               CompletionBlock completion);
    void loadSelectedImageAsset(const std::shared_ptr<pf::Object>& asset, ProgressBlock progress,
                                CompletionBlock completion);
    // Must be given ("imageTexture").
    void replaceSelectedImageTexture(std::shared_ptr<MVTexture> texture, std::shared_ptr<pf::Object> asset);
    void removeSelectedImageTexture();
    // The cell's photo at the device's full size; its working texture when that fails.
    void loadImageAssetForImageModel(const std::shared_ptr<QVCollageImageModel>& cell, TextureCompletion completion);
    // The same photo's pixels, upright and premultiplied, not yet uploaded; none (the failure said
    // in the log) when the cell has no asset or the photo cannot be read, for the working texture.
    using PixelsCompletion = std::function<void(std::optional<cv::Mat>)>;
    void loadImagePixelsForImageModel(const std::shared_ptr<QVCollageImageModel>& cell, PixelsCompletion completion);
    bool isReady() const { return isReady_; }
    const std::shared_ptr<pf::Object>& assetBeingLoaded() const { return assetBeingLoaded_; }
    const std::shared_ptr<QVImageRequestOperation>& imageRequestOperation() const { return imageRequestOperation_; }

    // ---- The cells as plain values (the screen's in-feature history) ----

    // A photo a cell shows, named by the caller's number in a record.
    struct CellPhoto {
        std::shared_ptr<MVTexture> texture;
        std::shared_ptr<pf::Object> asset;
    };
    using PhotoNumbering = std::function<std::int64_t(const QVCollageImageModel& cell)>;
    using PhotoLookup = std::function<std::optional<CellPhoto>(std::int64_t number)>;
    // Every pool cell in pool order: "photo" (the caller's number; -1 for a blank cell), "x" and
    // "y" (translation from the centre), "scaling", "rotation" and "quad" (eight coordinates).
    pf::Value cellsRecord(const PhotoNumbering& number) const;
    // Puts the pool back as recorded and renders every cell again. The record is read back from
    // disk: it is checked whole first (15 cells, finite numbers, valid quads, photos the lookup
    // knows), and anything else is refused with an error while the cells stay as they are.
    pf::Status restoreCellsRecord(const pf::Value& record, const PhotoLookup& photo);

    // ---- Swapping two photos by dragging ----

    bool isInSwitchingPositionsState() const { return isInSwitchingPositionsState_; }
    const std::shared_ptr<QVCollageImageModel>& switchingImageModel() const { return switchingImageModel_; }
    void beginSwitchingPositionOfImage(const std::shared_ptr<QVCollageImageModel>& cell, pf::Point location);
    void endSwitchingPositionOfImage(const std::shared_ptr<QVCollageImageModel>& cell);
    void abortSwitchingPositionOfImage();

    // QVCollageImageModelReplacementDelegate. A step that would take the selected cell below the
    // smallest selected scaling keeps the cell's previous scaling.
    void replaceImageModel(const std::shared_ptr<QVCollageImageModel>& imageModel,
                           const std::shared_ptr<QVCollageImageModel>& updatedImageModel) override;

    // QVProcessorObjectInteraction.
    // The handler tells the processor of every replaced cell (bound on first use: the processor
    // must be owned by a shared pointer by then).
    std::shared_ptr<QVProcessorObjectsHandler> objectsHandler() const override;

    // ---- Rendering ----

    void preprocess() override { preprocessWithCompletion(nullptr); }
    void preprocessWithCompletion(std::function<void()> completion);
    void process() override;
    void postprocess();
    void processToFramebufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect) override;
    void postprocessToFrameBufferWithSize(cv::Size2d size, const cv::Rect2d& outputRect);
    // Renders the collage with the long side D, loading every photo at full size, and hands a copy
    // of the result to the completion on the main queue's turn of the last load.
    void processFullResWithCollageMaxDimension(double collageMaxDimension, TextureCompletion completion);
    // The accepted result at the working size: a running drag is aborted and blank cells are drawn
    // as the frame, as the full-resolution render and the screen draw them. A copy of the output.
    std::shared_ptr<MVTexture> finalOutputTexture();

    const std::shared_ptr<MVTexture>& inputTexture() const { return inputTexture_; }
    const std::shared_ptr<MVTexture>& outputTexture() const { return outputTexture_; }
    const std::shared_ptr<MVTexture>& collageImagesTexture() const { return collageImagesTexture_; }
    const std::shared_ptr<MVTexture>& maskTexture() const { return maskTexture_; }
    const std::shared_ptr<QVCollageMaskProcessor>& collageMaskProcessor() const { return collageMaskProcessor_; }
    const std::shared_ptr<QVFrameBaseProcessor>& frameProcessor() const { return frameProcessor_; }

    std::shared_ptr<QVSelectedImageModelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSelectedImageModelDelegate>& delegate) { delegate_ = delegate; }

    static void describe(pf::ClassDescription<QVCollageProcessor>& d);

private:
    // The full-resolution render's steps draw with the textures and cells below.
    friend class QVCollageFullResolutionRender;

    void bindReplacementDelegate() const;
    void setIsReady(bool ready);
    void setOutputTexture(std::shared_ptr<MVTexture> texture);
    void createImageModelsPool();
    // The cells' quads for the collage's ratio of sides; the collage's size in pixels.
    pf::Size updateGridWithAspectRatio();
    // The images and placed textures at the size, and a new output of that size, returned for
    // the caller to set (on the main thread, where the output's observers are told).
    std::shared_ptr<MVTexture> makeOutputTexturesWithSize(pf::Size size);
    void resetOutputTexturesWithSize(pf::Size size);
    // The mask texture and processor for the cells' quads, then makeOutputTexturesWithSize.
    std::shared_ptr<MVTexture> makeCollageMaskProcessorAndTexturesWithSize(pf::Size size);
    void createCollageMaskProcessorWithSize(pf::Size size);
    void processCollageMaskProcessor();
    void updateCollageImageMaskBlankImages();
    void renderAllImagesOnImagesTextureWithCompletion(std::function<void()> completion);
    void processSingleImageProcessorWithImageModelIndex(std::size_t index, std::size_t renderedImages,
                                                        std::function<void()> completion);
    // Draws the cell with the photo into the composite (collageImagesTexture_) in place: the cell's
    // pass runs over the cell's bounds only, from the composite into the output texture, and those
    // bounds are copied back. Nothing outside the cell's bounds is drawn.
    void composeCell(const std::shared_ptr<QVCollageImageModel>& cell, const std::shared_ptr<MVTexture>& imageTexture);
    // The whole pixels the cell's quad touches, one more on each side, within the collage.
    cv::Rect2d cellBounds(const QVCollageImageModel& cell) const;
    void renderSelectedImageOnImagesTexture();
    void preprocessFinalizeWithCompletion(const std::function<void()>& completion);
    void updateFrameProcessor();
    // The dragged photo on top of the output.
    void drawSwitchingImage();
    // The framed collage under the dragged photo into the output (drawSwitchingImage then draws
    // the photo on top).
    void drawFramedCollageUnderDrag();
    // What the framed collage under a dragged photo is drawn from.
    std::string framedCollageSignature() const;
    void updateDelegateOnSelectedImageModelReady();
    void selectNextCell(bool wantBlank);
    void updateProcessorToSelectedImageModelProperties();
    void setImageRequestOperation(std::shared_ptr<QVImageRequestOperation> operation);
    std::size_t indexOfCell(const QVCollageImageModel* cell) const;
    std::shared_ptr<QVCollageImageModel> cellAt(std::size_t index) const;

    std::shared_ptr<MVTexture> inputTexture_;
    std::shared_ptr<MVTexture> outputTexture_, collageImagesTexture_, maskTexture_;
    // Where each cell's pass places its photo before picking the cell's pixels; lent to every
    // single-image processor so that no cell makes a collage-sized texture of its own.
    std::shared_ptr<MVTexture> placedImageTexture_;
    std::shared_ptr<QVCollageMaskProcessor> collageMaskProcessor_;
    std::shared_ptr<QVCollageSingleImageProcessor> collageSingleImageProcessor_;
    std::shared_ptr<QVFrameBaseProcessor> frameProcessor_;
    bool frameProcessorNeedsRebuild_ = true;
    std::shared_ptr<QVCollageProcessorObjectsHandler> objectsHandler_;
    std::vector<std::shared_ptr<QVCollageImageModel>> objectsPool_;
    std::shared_ptr<QVCollageImageModel> selectedImageModel_;
    std::shared_ptr<QVCollageImageModel> nextSelectedImageModel_;
    std::shared_ptr<QVCollageImageModel> switchingImageModel_;
    bool isInSwitchingPositionsState_ = false;
    // The dragged photo's own cell, as it was before the drag, is in the composite: it stays so
    // for the rest of the drag, and only the photo on top moves.
    bool switchingCellComposed_ = false;
    // The drag's frames: the framed collage under the dragged photo, kept for the drag.
    QVCollageDragFrames dragFrames_;

    std::shared_ptr<pf::Object> selectedImageAsset_;
    std::shared_ptr<QVCollageGridModel> grid_;
    QVAspectRatio aspectRatio_{QVAspectRatio1x1};
    std::string patternModelName_;
    double selectedImageRotation_ = 0;
    double selectedImageScaling_ = 1;
    pf::Point selectedImageTranslationFromCenter_{0, 0};

    double collageMaxDimension_ = 0;
    bool inverseRatio_ = false;
    bool shouldUpdateGrid_ = true;
    bool shouldRenderSelectedImage_ = false;
    bool shouldRenderFullResImages_ = false;
    bool isReady_ = true;

    std::shared_ptr<pf::Object> assetBeingLoaded_;
    std::uint64_t loadNumber_ = 0;
    std::shared_ptr<QVImageRequestOperation> imageRequestOperation_;
    std::weak_ptr<QVSelectedImageModelDelegate> delegate_;
    // The full-resolution render of an accept, with the step it lent to the GPU queue. Last of the
    // members, so that a processor that goes waits for the step (which uses the members above)
    // before any of them goes.
    std::unique_ptr<QVCollageFullResolutionRender> fullResolutionRender_;

    PF_DETAIL_MEMBER(selectedImageAsset) {
        d.field("selectedImageAsset", &pfSelf::selectedImageAsset,
                static_cast<void (pfSelf::*)(std::shared_ptr<pf::Object>)>(&pfSelf::setSelectedImageAsset))
            .property("defaultSelectedImageAsset", &pfSelf::defaultSelectedImageAsset);
    }
    PF_DETAIL_MEMBER(grid) {
        // Set by key (a stored input model, a preset), a grid that cannot be used is refused with
        // its cause, as setGrid refuses it.
        d.field("grid", &pfSelf::grid, &pfSelf::setGrid)
            .validator<std::shared_ptr<QVCollageGridModel>>(
                "grid", [](const pfSelf&, const std::shared_ptr<QVCollageGridModel>& grid) { return validateGrid(grid); })
            .property("defaultGrid", &pfSelf::defaultGrid);
    }
    PF_DETAIL_MEMBER(aspectRatio) {
        d.field("aspectRatio", &pfSelf::aspectRatio, &pfSelf::setAspectRatio)
            .property("defaultAspectRatio", &pfSelf::defaultAspectRatio);
    }
    PF_DETAIL_MEMBER(patternModelName) {
        d.field("patternModelName", &pfSelf::patternModelName, &pfSelf::setPatternModelName)
            .property("defaultPatternModelName", &pfSelf::defaultPatternModelName);
    }
    PF_DETAIL_MEMBER(outputTexture) { d.property("outputTexture", &pfSelf::outputTexture); }
    PF_DETAIL_MEMBER(isReady) { d.property("isReady", &pfSelf::isReady); }
    PF_DETAIL_MEMBER(inverseRatio) { d.property("inverseRatio", &pfSelf::inverseRatio, &pfSelf::setInverseRatio); }
};
