#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "app/features/objects/QVVGBaseViewController.h"
#include "app/features/objects/text/QVTextEditorKeyboardLayout.h"
#include "app/features/objects/text/QVTypeKeyboardToolbar.h"
#include "platform/graphics/TextAttributes.h"
#include "platform/ui/widgets/TextView.h"

class QVQuadModel;
class QVTypeTextView;
class QVVGTextEditBehavior;

// The Type feature's screen: text objects over the photo, on the vector-object screen (which
// loads, adds, replaces, clones and deletes them as undoable steps, selects, moves, turns and
// scales them). It opens with one text object in the model's first font showing the default text,
// fixed on the first appearance in the place it comes back to whenever the initial state is
// restored.
//
// A long press on a text object opens the editor: a full-screen text view above the keyboard over
// a dark blur, its toolbar holding the alignment buttons (enabled only for more than one line) and
// the confirm button. The editor shows the text in its own font at 30 points, which never reaches
// the object: confirming replaces the object by one with the edited characters (at most 1000 UTF-16
// units, never cut inside a character) and the chosen alignment, as one step, or deletes it when
// the text is empty; unchanged text and alignment record nothing.
//
// A font item restyles the selected text in that font (keeping its characters, appearance and
// place), or adds a new text when nothing is selected; Add adds a text with the default characters
// styled like the last text that lost the selection. Main thread only.
class QVTypeViewController : public QVVGBaseViewController,
                             public pf::TextViewDelegate,
                             public QVTypeConfirmationDelegate {
    PF_CLASS(QVTypeViewController, QVVGBaseViewController)
public:
    static constexpr double kEditorFontSize = 30;
    // The longest text of a text object, in UTF-16 units.
    static constexpr std::size_t kMaximalTextLength = 1000;
    static constexpr std::size_t kTextEditorContainer = 10;
    static constexpr std::size_t kTextEditorOverlayContainer = 9;

    explicit QVTypeViewController(std::shared_ptr<QVSession> session,
                                  std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);
    ~QVTypeViewController() override;

    // --- The screen's life.
    std::filesystem::path modelPlistPath() const override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    std::vector<std::shared_ptr<QVDrawerBehavior>> mutuallyExclusiveDrawerBehaviors() const override;
    std::vector<std::shared_ptr<QVVGObjectModel>> initialVGObjectModels() const override;
    // No text object left.
    bool imageProcessorAtPassthroughState() const override;

    // --- Editing.
    // Made on first use, with its text view in layer 10 and its blur in layer 9.
    const std::shared_ptr<QVVGTextEditBehavior>& textEditBehavior();
    std::shared_ptr<QVTypeTextView> textView();
    void objectLongPressBegan(const std::shared_ptr<pf::Object>& object, pf::Point location) override;
    void textViewDidChange(pf::TextView& textView) override;
    void typeConfirmButtonPressed() override;
    void updateAlignmentButtons();
    void prepareAlignmentButtons();

    // --- Fonts, Add, spacing.
    void fontsItemSelected(const QVFeatureItemPtr& item);
    void addPressed() override;
    void charactersValueChangeEnded() { updateControlObject(); }
    void linesValueChangeEnded() { updateControlObject(); }
    void updateControlObject();

    // --- Selection and buttons.
    void objectDeselected(const std::shared_ptr<pf::Object>& object) override;
    void stopSimulatingDeselectionState(std::uint64_t mode) override;
    std::shared_ptr<QVVGPlaybackInformation> playbackInformationForObjectCloning() const override;
    std::shared_ptr<QVVGPlaybackInformation> playbackInformationForObjectDeletion() const override;

    // --- Keyboard and layout.
    // The text view fills the screen's width from its top down to the keyboard's top edge.
    void updateViewConstraints();
    double keyboardHeight() const { return editorLayout_.keyboardHeight(); }

    // --- Models and attributes.
    // The model with the text (none: the default text) in its import model and, when given, the
    // alignment in its properties model; the spatial model stays. Raises for a model that is not a
    // text's; a text that makes no valid model is logged and gives none.
    static std::shared_ptr<QVVGObjectModel> modelFromModel(const QVVGObjectModel& model,
                                                           const std::optional<std::string>& text,
                                                           std::optional<long> alignment);
    // The attributes at the start of the string; none for an empty string.
    static std::optional<pf::TextAttributes> attributesOfAttributedString(const pf::AttributedString& string);
    // The same attributes with their font at 30 points.
    static pf::TextAttributes attributesWithFixedFontSize(const pf::TextAttributes& attributes);
    // The text cut to the longest prefix of whole characters within kMaximalTextLength units.
    static std::string textWithinMaximalLength(const std::string& text);
    // The text with a line break wherever the editor wrapped it (the spaces before the wrap make
    // way for it), so that the accepted object shows the lines the editor showed.
    static std::string textWithLineBreaksAt(const std::string& text, const std::vector<std::size_t>& wraps);

    const std::shared_ptr<QVVGObjectModel>& modelOfMostRecentlyDeselectedVGObject() const {
        return modelOfMostRecentlyDeselectedVGObject_;
    }
    const std::shared_ptr<QVQuadModel>& initialSpatialModel() const { return initialSpatialModel_; }

    static void describe(pf::ClassDescription<QVTypeViewController>& d);

protected:
    void setupImageProcessorObservers() override;

private:
    std::shared_ptr<QVVGPlaybackInformation> playbackInformationUponFontSelection() const;
    std::shared_ptr<QVVGPlaybackInformation> playbackInformationUponAddPressed() const;
    bool selectedObjectIsText() const;

    mutable std::shared_ptr<QVVGTextEditBehavior> textEditBehavior_;
    std::shared_ptr<QVVGObjectModel> modelOfMostRecentlyDeselectedVGObject_;
    std::shared_ptr<QVQuadModel> initialSpatialModel_;
    QVTextEditorKeyboardLayout editorLayout_{"text editor"};
    std::optional<bool> announcedPassthrough_;
};
