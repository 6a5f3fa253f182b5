#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/compose/collage/QVCollageProcessor.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Observation.h"

class MVTexture;
class QVCollageTransformationValidator;
class QVFeatureItem;

// The collage's two limits on the longer side, by the device's physical memory (the closest of
// 512 MiB, 1 GiB and 2 GiB): the editing size and the accepted result's size.
struct QVCollageDimensions {
    double workResolution;
    double fullResolution;
    // For the memory in bytes, from tables built once per run.
    static QVCollageDimensions forPhysicalMemory(std::uint64_t bytes);
    // For the device profile in force.
    static QVCollageDimensions current();
};

// The Collage feature's screen: the user picks a grid, an aspect ratio, a pattern or colour and
// the separators' width and roundness, and fills the cells with photos from the photo strip. A tap
// selects a cell; pan, pinch and rotation move the photo in the selected cell (rotations snap to
// right angles); a long press on the selected cell drags its photo onto another cell to swap them.
// "Trash" empties the selected cell. The canvas shows the collage processor's output, rendered at
// the working size while editing; accepting renders it once more at the full-resolution limit,
// photo after photo, with the progress view, and hands that on.
//
// The first cell starts with the photo being edited. Main thread only.
class QVCollageViewController : public QVFeatureViewController, public QVSelectedImageModelDelegate {
    PF_CLASS(QVCollageViewController, QVFeatureViewController)
public:
    explicit QVCollageViewController(std::shared_ptr<QVSession> session,
                                     std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);

    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    std::shared_ptr<QVCollageProcessor> featureProcessor() const;
    const std::shared_ptr<QVCollageTransformationValidator>& validator() const { return validator_; }

    void viewDidLoad() override;
    std::vector<std::uint64_t> hiddenStateBarItems() const override;
    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override;
    std::vector<QVObjectDefaultSnapperType> defaultSnappers() const override;

    // Selection and transformation of cells.
    void objectSelected(const std::shared_ptr<pf::Object>& object) override;
    void objectDeselected(const std::shared_ptr<pf::Object>& object) override;
    void objectLongPressBegan(const std::shared_ptr<pf::Object>& object, pf::Point location) override;
    void objectTransformationBegan() override;
    void objectTransformed() override;
    void objectTransformationEnded() override;
    void imageSwitchBegan(const std::shared_ptr<QVCollageImageModel>& cell, pf::Point location);
    void imageSwitchEnded();
    bool imageSwitchAborted();

    // QVSelectedImageModelDelegate.
    void selectedImageModelReady(const std::shared_ptr<QVCollageImageModel>& selectedImageModel) override;

    // Item handlers (called by key through the framework's dispatch).
    void gridItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void gridItemToggled(const std::shared_ptr<QVFeatureItem>& item);
    void gridItemReset(const std::shared_ptr<QVFeatureItem>& item);
    void ratioItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void ratioItemToggled(const std::shared_ptr<QVFeatureItem>& item);
    void patternItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void patternItemToggled(const std::shared_ptr<QVFeatureItem>& item);
    void patternItemReset(const std::shared_ptr<QVFeatureItem>& item);
    void widthSelected();
    void radiusSelected();
    void photosItemSelected(const std::shared_ptr<QVFeatureItem>& item);
    void resetPattern();

    // Loads the asset into the selected cell with the progress view; a failure shows the alert.
    // A photo that lands is a step of the history, with the description given.
    void setSelectedImageFromAsset(const std::shared_ptr<pf::Object>& asset,
                                   const std::optional<std::string>& description = std::nullopt);
    bool assetLoadingInProgress() const { return assetLoadingInProgress_; }
    void setAssetLoadingInProgress(bool inProgress);
    bool duringAccept() const { return duringAccept_; }
    bool didSelectModel() const { return didSelectModel_; }
    bool isInPhotosCategory() const { return isInPhotosCategory_; }

    void trashPressed() override;
    void acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture) override;
    void colorPickerColorChangeBegan(QVColorPickerViewController& picker) override;
    void colorPickerColorChangeEnded(QVColorPickerViewController& picker) override;
    void colorPickerColorChanged(QVColorPickerViewController& picker, const pf::Color& color) override;

    // The box around the selected cell, in collage pixels: the tight cell grown by 4 and kept 5
    // pixels inside the collage.
    std::shared_ptr<MVQuad> highlightQuadForSelectedImageModel() const;
    void highlightSelectedImageModel();
    void removeHighlight();

    // The in-feature history records the cells (their photos and placements) beside the
    // processor's input model, under "cells", so that a pinch, a swap, a trash and a landed photo
    // are steps of their own and undo puts the cells back as they were.
    pf::Dictionary imageProcessorInputModel() override;
    void setImageProcessorInputModel(const pf::Dictionary& model) override;
    void resetImageProcessor() override;
    // The photos the history has named, by number.
    std::size_t recordedPhotoCount() const { return recordedPhotos_.size(); }

    static void describe(pf::ClassDescription<QVCollageViewController>& d);

protected:
    void setupImageProcessorObservers() override;
    void categorySelected(const QVFeatureItemCollectionPtr& category) override;
    void itemSelected(const QVFeatureItemPtr& item) override;

private:
    void setNeedsDisplayContent();
    void selectSelectedImageModelOnCanvas();
    void showTrash(bool show);
    void replaceCanvasTextureWith(const std::shared_ptr<MVTexture>& texture);
    // Picks the Grid category's first grid when the Grid category shows and nothing is picked. The
    // pick as the screen opens is where the history starts, not a step of it.
    void selectFirstGridItemIfNoneSelected();

    std::int64_t numberOfRecordedPhoto(const QVCollageImageModel& cell);
    std::optional<QVCollageProcessor::CellPhoto> recordedPhoto(std::int64_t number) const;
    pf::Value cellsRecord();
    // Records the present state as one step when no transaction is open (a photo that landed
    // after its item's transaction had ended).
    void recordStep(const std::optional<std::string>& description);

    std::shared_ptr<QVCollageTransformationValidator> validator_;
    std::vector<QVCollageProcessor::CellPhoto> recordedPhotos_;
    pf::Value initialCells_;
    // The processor's settings and cells once the opening pick has placed the first grid: what
    // undo back to the start puts back.
    std::optional<pf::Dictionary> openingModel_;
    std::shared_ptr<QVFeatureItem> lastSelectedFeatureSelectableItem_;
    pf::Observation outputTextureObservation_;
    pf::Observation selectedAssetObservation_;
    pf::Observation readyObservation_;
    bool didSelectModel_ = false;
    bool isInPhotosCategory_ = false;
    // Whether the Grid category has been shown once (the opening picks its first grid then).
    bool firstGridOffered_ = false;
    bool didImageSwitchBegin_ = false;
    bool assetLoadingInProgress_ = false;
    bool duringAccept_ = false;
};
