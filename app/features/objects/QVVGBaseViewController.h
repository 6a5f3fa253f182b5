#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "MVKit/MVQuad.h"
#include "app/feature/screen/QVFeatureViewController.h"
#include "app/vg/undo/QVVGUndoBehavior.h"
#include "platform/graphics/Color.h"
#include "platform/runtime/Observation.h"

class MVQuad;
class QVObjectInsertionRegionProvider;
class QVTransformationValidator;
class QVVGControlObject;
class QVVGFeatureProcessor;
class QVVGObject;
class QVVGObjectLoader;
class QVVGObjectModel;
class QVVGObjectRequestOperation;
class QVVGShapeLayerCache;
class QVVGVisibleContentRectProvider;

// The screen on which the user places vector objects (stickers, texts) over the photo: the base of
// the Decals and Type screens.
//
// The render processor's set of objects is fixed, so every add, replace, clone and delete builds a
// new processor from the ordered control objects and hands it the previous one, whose internals it
// reuses. An object's position in that array is its creation index; every index the object actions
// take and every undo step records is a creation index, mapped to a position of the objects
// handler through the processor's object permutation.
//
// Objects the user picks load on the asset queue and come back on the main queue; a new pick
// cancels the load before it, and only the completion of the current load changes anything, so of
// several quick picks only the last one lands. Replays, clones and snapshot restores load at once.
// Each structural change is one step of the vector undo behaviour; moves, colours and blend modes
// are transactions of the framework's processor undo behaviour.
//
// Around the selection: the selected object follows the screen's perspective mode; appearance
// items listed in the simulation table show the object as if unselected while they are open; a
// colour chosen for a stroke or shadow that is not visible yet makes it visible.
//
// Main thread only.
class QVVGBaseViewController : public QVFeatureViewController, public QVVGUndoBehaviorDelegate {
    PF_CLASS(QVVGBaseViewController, QVFeatureViewController)
public:
    // View points right and down by which a clone is placed from its original.
    static constexpr double kCloneOffsetPoints = 5;
    static constexpr double kCornerSnapDistance = 36;
    static constexpr double kHighlightingCornerRadius = 6;

    explicit QVVGBaseViewController(std::shared_ptr<QVSession> session,
                                    std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);
    ~QVVGBaseViewController() override;

    // --- Life cycle.
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    bool isMaskEnabled() const override { return true; }
    // The mask takes the objects off the photo and puts them back: the photo's own edges under an
    // object have nothing to do with where it is wiped, so Wipe and Apply paint with the plain
    // round brushes. The edge-avoiding ones follow the photo under the sticker and leave stripes
    // of it unwiped wherever its colour differs from the one under the dab's centre.
    std::uint64_t wipeBrushMode() const override { return 3; }
    std::uint64_t applyBrushMode() const override { return 1; }
    std::shared_ptr<QVObjectTransformationValidation> objectTransformationValidator() const override;
    std::vector<QVObjectDefaultSnapperType> defaultSnappers() const override;

    std::shared_ptr<QVVGFeatureProcessor> featureProcessor() const;

    // --- Hooks for the subclasses.
    virtual std::vector<std::shared_ptr<QVVGObjectModel>> initialVGObjectModels() const { return {}; }
    // Both need a selected object: asked before it is deselected.
    virtual std::shared_ptr<QVVGPlaybackInformation> playbackInformationForObjectCloning() const;
    virtual std::shared_ptr<QVVGPlaybackInformation> playbackInformationForObjectDeletion() const;

    // --- Actions.
    void addVGModel(const std::shared_ptr<QVVGObjectModel>& model,
                    const std::shared_ptr<QVVGPlaybackInformation>& information = nullptr);
    void addPressed() override;
    void trashPressed() override;
    void deleteSelectedVGObject();
    void deselectSelectedVGObject();

    // QVVGObjectActions: replays; they record nothing.
    void addVGObjectWithModel(const std::shared_ptr<QVVGObjectModel>& model) override;
    void replaceVGObjectAtIndex(std::uint64_t index, const std::shared_ptr<QVVGObjectModel>& model) override;
    void cloneVGObjectAtIndex(std::uint64_t index, std::optional<pf::Point> offset) override;
    void deleteVGObjectAtIndex(std::uint64_t index) override;
    // QVVGUndoBehaviorDelegate.
    std::vector<std::shared_ptr<QVVGObjectModel>> objectModels() override;
    void useObjectModels(const std::optional<std::vector<std::shared_ptr<QVVGObjectModel>>>& models) override;

    // The offset of a clone made now: kCloneOffsetPoints view points in content pixels at the
    // current zoom.
    pf::Point cloneOffset() const;

    // --- Selection.
    // The processor's active object, as last announced (observable).
    std::shared_ptr<QVVGObject> selectedVGObject() const;
    std::shared_ptr<QVVGControlObject> selectedObject() const;
    bool hasSelectedVGObject() const { return selectedVGObject() != nullptr; }

    // Whether the selected object has each appearance property (all false without one).
    bool supportsShadowOffsetX() const;
    bool supportsShadowOffsetY() const;
    bool supportsShadowBlurRadius() const;
    bool supportsShadowColor() const;
    bool supportsShadowOpacity() const;
    bool supportsFillColor() const;
    bool supportsStrokeColor() const;
    bool supportsStrokeWidth() const;
    bool supportsOpacity() const;
    bool supportsStrokeOpacity() const;
    bool supportsFillColorOpacity() const;
    bool supportsCharacterSpacing() const;
    bool supportsLineSpacing() const;
    bool supportsPerspective() const { return hasSelectedVGObject(); }

    // --- Selection, gestures and items.
    void objectSelected(const std::shared_ptr<pf::Object>& object) override;
    void objectTransformationBegan() override;
    void objectTransformed() override;
    void objectTransformationEnded() override;
    void itemSelected(const QVFeatureItemPtr& item) override;
    void itemDeselected(const QVFeatureItemPtr& item) override;
    void categorySelected(const QVFeatureItemCollectionPtr& category) override;
    void categoryDeselected(const QVFeatureItemCollectionPtr& category) override;

    // Mode 0 hides the highlighting frame; any other mode greys its border.
    virtual void simulateDeselectionState(std::uint64_t mode);
    virtual void stopSimulatingDeselectionState(std::uint64_t mode);
    // The simulation mode of an item key, when it has one.
    static std::optional<std::uint64_t> selectionStateSimulationModeForItemKey(const std::string& key);

    void perspectiveSelected();
    void perspectiveDeselected();
    void perspectiveReset();
    void toggleTransformationMode();
    void resetTransformationOfSelectedVGObject();
    void blendingItemSelected(const QVFeatureItemPtr& item);

    void colorPickerColorChangeBegan(QVColorPickerViewController& picker) override;
    void colorPickerColorChangeEnded(QVColorPickerViewController& picker) override;
    void colorPickerColorChanged(QVColorPickerViewController& picker, const pf::Color& color) override;
    void updateFeatureProcessorUponChangeOfColor(MVVector3 color, const std::string& keyPath);

    virtual void showAddButton();
    virtual void hideAddButton();
    void showTrashButton();
    void hideTrashButton();

    // After an undo or a redo nothing is selected and the control objects follow their objects.
    void featureUndoBehaviorDidUndoWithDescription(QVFeatureUndoBehavior& behavior,
                                                   const std::optional<std::string>& description) override;
    void featureUndoBehaviorDidRedoWithDescription(QVFeatureUndoBehavior& behavior,
                                                   const std::optional<std::string>& description) override;
    void vgMVViewFramebufferChangeEvent(const std::shared_ptr<pf::Object>& event);

    // --- State.
    bool perspectiveTransform() const { return perspectiveTransform_; }
    bool objectTransformationInProgress() const { return objectTransformationInProgress_; }
    const pf::Color& defaultBoundingBoxColor() const { return defaultBoundingBoxColor_; }
    const std::shared_ptr<QVObjectInsertionRegionProvider>& insertionRegionProvider() const {
        return insertionRegionProvider_;
    }
    const std::shared_ptr<QVTransformationValidator>& validator() const { return validator_; }
    const std::shared_ptr<QVVGObjectRequestOperation>& vgObjectRequestOperation() const { return requestOperation_; }
    const std::shared_ptr<QVVGUndoBehavior>& vgUndoBehavior() const { return vgUndoBehavior_; }
    const std::shared_ptr<QVVGObjectLoader>& objectLoader() const { return objectLoader_; }
    const std::shared_ptr<QVVGShapeLayerCache>& shapeLayerCache() const { return shapeLayerCache_; }

    static void describe(pf::ClassDescription<QVVGBaseViewController>& d);

protected:
    void setupImageProcessorObservers() override;
    // The wrapping, placing and rebuilding steps of the object actions.
    void addVGObject(const std::shared_ptr<QVVGObject>& object);
    void replaceVGObjectAtIndex(std::uint64_t index, const std::shared_ptr<QVVGObject>& object);
    std::shared_ptr<QVVGControlObject> controlObjectForVGObject(const std::shared_ptr<QVVGObject>& object);
    void setupTransformableQuad(const std::shared_ptr<MVQuad>& quad);
    void updateQuadOfVGObject(QVVGObject& object);
    void setAspectRatioAdaptedQuadForVGObject(QVVGObject& object);
    void setDefaultQuadForVGObject(QVVGObject& object);
    std::shared_ptr<QVVGObjectModel> prepareModel(const std::shared_ptr<QVVGObjectModel>& model) const;
    void requestImageProcessorCreationWithVGObjectProviders(std::vector<std::shared_ptr<QVVGControlObject>> providers);
    void updateVGControlObjectsOfProcessor(QVVGFeatureProcessor& processor);
    std::size_t permutatedIndexForIndex(std::uint64_t index) const;
    void restoreInitialState();
    // The control objects of the current processor, in the handler's order.
    std::vector<std::shared_ptr<QVVGControlObject>> controlObjects() const;
    // A model loaded at once; a model that gives no object is logged and gives none.
    std::shared_ptr<QVVGObject> loadObjectNow(const QVVGObjectModel& model) const;
    void selectLastObject();
    void setNeedsDisplayContent();

private:
    void loadSucceeded(const std::shared_ptr<QVVGObjectRequestOperation>& operation,
                       const std::shared_ptr<QVVGObject>& object,
                       const std::shared_ptr<QVVGPlaybackInformation>& information);
    void loadFailed(const std::shared_ptr<QVVGObjectRequestOperation>& operation, const pf::Error& error);
    void activeVGObjectQuadChanged();
    void selectedVGObjectChanged();

    std::shared_ptr<QVVGObject> selectedVGObject_;
    bool perspectiveTransform_ = false;
    bool objectTransformationInProgress_ = false;
    pf::Color defaultBoundingBoxColor_;
    std::shared_ptr<QVObjectInsertionRegionProvider> insertionRegionProvider_;
    std::shared_ptr<QVTransformationValidator> validator_;
    std::shared_ptr<QVVGObjectRequestOperation> requestOperation_;
    std::shared_ptr<QVVGUndoBehavior> vgUndoBehavior_;
    std::shared_ptr<QVVGObjectLoader> objectLoader_;
    std::shared_ptr<QVVGShapeLayerCache> shapeLayerCache_;
    std::optional<std::vector<std::shared_ptr<QVVGControlObject>>> vgObjectProviders_;
    // The canvas as the processor reads it; the processor holds it weakly.
    std::shared_ptr<QVVGVisibleContentRectProvider> canvasRectProvider_;
    pf::Observation activeQuadObservation_;
};
