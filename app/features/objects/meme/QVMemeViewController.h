#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/feature/screen/QVFeatureViewController.h"
#include "app/features/objects/meme/QVMemeKeyboardToolbar.h"
#include "app/features/objects/text/QVTextEditorKeyboardLayout.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/ui/input/GestureRecognizer.h"
#include "platform/ui/widgets/TextView.h"

class QVMemeProcessor;
class QVMemeTextView;
class QVVGTextEditBehavior;

namespace pf {
class LayoutConstraint;
class LongPressGestureRecognizer;
}  // namespace pf

// The Meme feature's screen: the photo with a top and a bottom caption (QVMemeProcessor).
//
// A long press on the photo (the upper half of the photo for the top caption, the lower half for
// the bottom one, measured in content pixels) or the items "topText" and "bottomText" open the
// caption editor: a full-screen QVMemeTextView above the keyboard over a dark blur, whose toolbar
// switches between the two captions and confirms. The text being typed shows where its caption is
// on the photo. The editor edits working copies of both
// captions (a caption still showing the placeholder starts empty); confirming applies both as one
// undoable step ("Change text") unless both copies are empty or both equal the captions, and
// closes the editor. The size sliders are recorded by the framework.
//
// The placeholder captions are an editing aid: while both captions hold them the screen counts as
// unchanged whatever the sizes, and accepting hands over no edit. Main thread only.
class QVMemeViewController : public QVFeatureViewController,
                             public QVMemeDelegate,
                             public pf::GestureRecognizerDelegate,
                             public pf::TextViewDelegate {
    PF_CLASS(QVMemeViewController, QVFeatureViewController)
public:
    static constexpr std::size_t kTextEditorContainer = 10;
    static constexpr std::size_t kTextEditorOverlayContainer = 9;

    explicit QVMemeViewController(std::shared_ptr<QVSession> session,
                                  std::shared_ptr<QVNavigationState> initialNavigationState = nullptr);
    ~QVMemeViewController() override;

    // --- The screen's life.
    std::filesystem::path modelPlistPath() const override;
    std::shared_ptr<MVImageProcessor> createImageProcessor() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void traitCollectionDidChange(const pf::TraitCollection& previous) override;
    void viewDidLayoutSubviews() override;
    std::vector<std::shared_ptr<QVDrawerBehavior>> mutuallyExclusiveDrawerBehaviors() const override;
    bool imageProcessorAtPassthroughState() const override;
    void acceptChangesWithEditedTexture(const std::shared_ptr<MVTexture>& texture) override;

    std::shared_ptr<QVMemeProcessor> featureProcessor() const;
    static std::string defaultMemeText();
    static std::string playbackDescriptionForChangingText();

    // --- Editing.
    const std::shared_ptr<QVVGTextEditBehavior>& memeTextEditBehavior();
    std::shared_ptr<QVMemeTextView> memeTextView();
    const std::shared_ptr<pf::LongPressGestureRecognizer>& longPressRecognizer() const { return longPressRecognizer_; }
    void longPress(pf::GestureRecognizer& recognizer);
    // The top caption for a content y above half the input's height.
    void selectCaptionForContentY(double y);
    void useMemeTextEditBehavior();
    void topTextSelected();
    void bottomTextSelected();
    void replaceMemeTexts();
    const std::string& topText() const { return topText_; }
    const std::string& bottomText() const { return bottomText_; }

    // QVMemeDelegate.
    void memeTopButtonPressed() override;
    void memeBottomButtonPressed() override;
    void memeConfirmButtonPressed() override;
    // pf::TextViewDelegate.
    void textViewDidChange(pf::TextView& textView) override;
    // pf::GestureRecognizerDelegate.
    bool gestureRecognizerShouldRecognizeSimultaneously(pf::GestureRecognizer& a, pf::GestureRecognizer& b) override;

    // --- Keyboard and layout.
    // The text view fills the screen's width from its top down to the keyboard's top edge.
    void updateViewConstraints();
    // Sets the text in the editor where its caption is on the photo: the top caption's text from
    // the caption's top edge down, the bottom caption's text up to the caption's bottom edge, or up
    // to just above the keyboard where the keyboard covers the caption. The text stays inside the
    // editor whatever its length.
    void placeMemeTextAtCaption(bool topCaption);
    double keyboardHeight() const { return editorLayout_.keyboardHeight(); }

    static void describe(pf::ClassDescription<QVMemeViewController>& d);

private:
    mutable std::shared_ptr<QVVGTextEditBehavior> memeTextEditBehavior_;
    std::shared_ptr<pf::LongPressGestureRecognizer> longPressRecognizer_;
    std::string topText_, bottomText_;
    QVTextEditorKeyboardLayout editorLayout_{"caption editor"};
};
