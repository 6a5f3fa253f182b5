/*
 * Runs the text screen: fonts, edits and Add each build a new QVVGObjectModel and hand it to
 * addVGModel() instead of changing the object in place. modelFromModel() is where text and
 * alignment enter such a model. A long press fills the editor from the selected text, and the
 * confirm button reads it back, cuts it to the limit and turns wraps into line breaks. The editor
 * is made on first use and shared by these steps. objectDeselected() stores the model that Add
 * later reuses, and the first appearance fixes the quad given to later initial objects.
 */
#include "app/features/objects/QVTypeViewController.h"

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/feature/behaviors/QVInteractionBehavior.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/feature/model/QVNavigationState.h"
#include "app/feature/model/QVFeature.h"
#include "app/features/objects/text/QVTextEditBehavior.h"
#include "app/features/objects/text/QVTypeTextView.h"
#include "app/foundation/utilities/QVUTF16.h"
#include "app/interaction/insertion/QVObjectInsertionRegionProvider.h"
#include "app/storage/playback/QVPlaybackDescriptions.h"
#include "app/storage/projects/QVSession.h"
#include "app/toolbars/bars/QVStateBarButtonModel.h"
#include "app/vg/control/QVVGControlObject.h"
#include "app/vg/control/QVVGProcessorObjectsHandler.h"
#include "app/vg/models/QVVGObjectModels.h"
#include "app/vg/rendering/QVVGFeatureProcessor.h"
#include "app/vg/text/QVTypeFeaturesText.h"
#include "app/vg/text/QVVGText.h"
#include "platform/foundation/Bundle.h"

QVTypeViewController::QVTypeViewController(std::shared_ptr<QVSession> session,
                                           std::shared_ptr<QVNavigationState> initialNavigationState)
    : QVVGBaseViewController(std::move(session), std::move(initialNavigationState)) {}

QVTypeViewController::~QVTypeViewController() = default;

std::filesystem::path QVTypeViewController::modelPlistPath() const {
    return pf::Bundle::main().pathForResource("QVTypeFeatureModel", "plist").value_or("");
}

// --- The screen's life.

void QVTypeViewController::viewDidLoad() {
    QVVGBaseViewController::viewDidLoad();
    // The selection handler may be absent, in which case the long press mode keeps its own
    // setting.
    if (auto selection = objectSelectionHandler())
        selection->setLongPressMode(QVObjectSelectionLongPressModeSelectedThenDeselected);
    showAddButton();
    // This call also makes the editor if nothing has asked for it yet. The buttons start disabled
    // because an empty text has no second line to align against.
    textView()->disableAlignmentButtons();
}

const std::shared_ptr<QVVGTextEditBehavior>& QVTypeViewController::textEditBehavior() {
    // Later calls return here, so the view, its delegate and the behavior are set up once and
    // every caller works on the same editor.
    if (textEditBehavior_) return textEditBehavior_;
    auto view = QVTypeTextView::make(self<QVTypeViewController>());
    view->setDelegate(self<QVTypeViewController>());
    qv_addSubview(view, kTextEditorContainer);
    textEditBehavior_ = QVVGTextEditBehavior::make(view, qv_containerView(kTextEditorOverlayContainer));
    // textView() casts statically on the strength of this check, so a behavior that wrapped
    // another kind of view has to fail here.
    MVAssert(std::dynamic_pointer_cast<QVTypeTextView>(textEditBehavior_->textView()),
             "[self.textEditBehavior.textView isKindOfClass:[QVTypeTextView class]]");
    // The layout comes after the member is assigned, because updateViewConstraints() returns at
    // once while textEditBehavior_ is null.
    updateViewConstraints();
    return textEditBehavior_;
}

std::shared_ptr<QVTypeTextView> QVTypeViewController::textView() {
    return std::static_pointer_cast<QVTypeTextView>(textEditBehavior()->textView());
}

std::vector<std::shared_ptr<QVDrawerBehavior>> QVTypeViewController::mutuallyExclusiveDrawerBehaviors() const {
    // The base screen's drawers are kept and the text editor joins them, so that opening one
    // closes the others.
    auto drawers = QVVGBaseViewController::mutuallyExclusiveDrawerBehaviors();
    // The framework asks while the screen is built; the editor is made then.
    drawers.push_back(const_cast<QVTypeViewController*>(this)->textEditBehavior());
    return drawers;
}

std::vector<std::shared_ptr<QVVGObjectModel>> QVTypeViewController::initialVGObjectModels() const {
    // The initial font is found by position, as the first item of the first category. Reordering
    // the model's plist therefore changes the text the screen opens with, and putting another kind
    // of item first raises below.
    const auto& categories = model()->categories();
    MVAssert(!categories.empty() && !categories.front()->items().empty(),
             "The type model's first category holds the initial font");
    auto item = std::dynamic_pointer_cast<QVFeatureSelectableItem>(categories.front()->items().front());
    auto importModel = item ? item->value().objectAs<QVVGTextImportModel>() : nullptr;
    MVAssert(importModel, "The first item of the type model's first category is a text import model");
    // The spatial model is null until viewDidAppear() has fixed it. Before that the object gets a
    // default place, and afterwards it returns to the stored quad.
    return {std::make_shared<QVVGObjectModel>(importModel, nullptr, initialSpatialModel_)};
}

void QVTypeViewController::viewDidAppear(bool animated) {
    // The base call has to come first: it restores the initial state and selects its object, and
    // the code below reads that object back from the processor.
    QVVGBaseViewController::viewDidAppear(animated);
    // The layout helper is a member of this screen, so a strong reference in its callback would
    // make the screen keep itself alive.
    std::weak_ptr<QVTypeViewController> weak = self<QVTypeViewController>();
    editorLayout_.followKeyboard([weak] {
        if (auto screen = weak.lock()) screen->updateViewConstraints();
    });
    // The place is fixed once. On later appearances the keyboard is followed again, but the stored
    // quad stays as it was.
    if (initialSpatialModel_) return;
    auto processor = featureProcessor();
    std::vector<std::shared_ptr<pf::Object>> objects;
    if (processor) objects = processor->vgObjectsHandler()->objects();
    // A missing processor leaves the list empty and is caught here too, before front() is used.
    MVAssert(objects.size() == 1, "Object handler should hold exactly one initial text object.");
    auto control = std::dynamic_pointer_cast<QVVGControlObject>(objects.front());
    MVAssert(control && control->vgObject() && control->vgObject()->quad(), "The initial text object has a quad");
    // The object holds the quad shown on the canvas, while a spatial model holds a render quad.
    // updateQuadOfVGObject() asks the same provider for the opposite conversion when it places an
    // object that brings its own quad.
    auto quad = insertionRegionProvider()->recommendedRenderQuadForHighlightingQuad(control->vgObject()->quad());
    if (quad) initialSpatialModel_ = std::make_shared<QVQuadModel>(*quad);
    MVAssert(initialSpatialModel_, "self.initialSpatialModel");
}

void QVTypeViewController::viewWillDisappear(bool animated) {
    QVVGBaseViewController::viewWillDisappear(animated);
    // Pairs with followKeyboard() in viewDidAppear(), so a hidden screen no longer lays out its
    // editor for the keyboard.
    editorLayout_.stopFollowingKeyboard();
}

void QVTypeViewController::traitCollectionDidChange(const pf::TraitCollection& previous) {
    QVVGBaseViewController::traitCollectionDidChange(previous);
    updateViewConstraints();
}

bool QVTypeViewController::imageProcessorAtPassthroughState() const {
    auto processor = featureProcessor();
    // A screen without a processor counts as unchanged, the same as one with no objects left.
    return !processor || processor->vgObjectsHandler()->objects().empty();
}

void QVTypeViewController::setupImageProcessorObservers() {
    QVVGBaseViewController::setupImageProcessorObservers();
    // Every change of the set of objects brings a new processor: observers of the passthrough
    // state hear of it here.
    const bool passthrough = imageProcessorAtPassthroughState();
    // The optional starts empty and an empty optional equals neither true nor false, so the first
    // call announces whatever the state is. After that only a flip is announced: going from two
    // texts to one stays silent, going from one to none does not.
    if (announcedPassthrough_ == passthrough) return;
    changeValue("imageProcessorAtPassthroughState", [&] { announcedPassthrough_ = passthrough; });
}

// --- Editing.

void QVTypeViewController::objectLongPressBegan(const std::shared_ptr<pf::Object>& object, pf::Point location) {
    QVVGBaseViewController::objectLongPressBegan(object, location);
    // The base screen has already handled the press. The editor stays closed for a press on empty
    // canvas or while its drawer interaction is disabled.
    if (!object || !textEditBehavior()->isDrawerInteractionEnabled()) return;
    auto provider = std::dynamic_pointer_cast<QVVGObjectProvider>(object);
    MVParameterAssert(provider, "[object conformsToProtocol:@protocol(QVVGObjectProvider)]");
    auto text = std::dynamic_pointer_cast<QVVGText>(provider->vgObject());
    MVParameterAssert(text, "[((id<QVVGObjectProvider>)object).vgObject isKindOfClass:[QVVGText class]]");
    // Confirming edits the selected object, so the pressed text has to be the selected one before
    // the editor opens.
    if (text != selectedVGObject())
        if (auto selection = objectSelectionHandler()) selection->selectObject(object);
    // Read again instead of reusing the pressed text, because the selection is what confirming
    // will replace. If selecting did not take effect, the editor stays closed.
    auto selected = std::dynamic_pointer_cast<QVVGText>(selectedVGObject());
    if (!selected) return;
    const pf::AttributedString string = selected->text();
    auto attributes = attributesOfAttributedString(string);
    // Only the attributes of the first character are used, for the whole editor text. An empty
    // string has none and falls back to the default attributes.
    const pf::TextAttributes editorAttributes =
        attributesWithFixedFontSize(attributes.value_or(QVVGText::defaultAttributes()));
    std::string editorText = string.string();
    // The default text acts as a placeholder: it is not offered for editing, so typing starts from
    // an empty editor.
    if (editorText == qv_typeFeaturesDefaultText()) editorText.clear();
    auto view = textView();
    view->setAttributedText(pf::AttributedString(editorText, editorAttributes));
    // An empty string carries no attributes, so after the default text is cleared the typing
    // attributes alone give the first typed character its font and alignment.
    view->setTypingAttributes(editorAttributes);
    interactionBehavior()->setActiveBehavior(textEditBehavior());
    // This reads the alignment and the line count from the view, so it has to follow the new text.
    prepareAlignmentButtons();
    updateViewConstraints();
}

void QVTypeViewController::prepareAlignmentButtons() {
    auto view = textView();
    auto attributes = attributesOfAttributedString(view->attributedText());
    // An empty text has no alignment to read, and one the toolbar has no button for cannot be
    // shown. Both select the centre button.
    const pf::TextAlignment alignment = attributes ? attributes->paragraphStyle.alignment : pf::TextAlignment::Center;
    view->selectButtonForAlignment(qv_isTypeEditorAlignment(alignment) ? alignment : pf::TextAlignment::Center);
    updateAlignmentButtons();
}

void QVTypeViewController::textViewDidChange(pf::TextView& changed) {
    // The comparison is by address: only the screen's own editor may report changes here.
    MVParameterAssert(&changed == textView().get(), "textView == self.textView");
    updateAlignmentButtons();
}

void QVTypeViewController::updateAlignmentButtons() {
    auto view = textView();
    // Only breaks present in the characters count here. A long line that the view merely wraps is
    // still one line and leaves the buttons disabled.
    if (QVVGText::numberOfLinesInString(view->text()) > 1)
        view->enableAlignmentButtons();
    else
        view->disableAlignmentButtons();
}

void QVTypeViewController::typeConfirmButtonPressed() {
    MVAssert(selectedObjectIsText(), "[self.selectedVGObject isKindOfClass:[QVVGText class]]");
    // Making no behavior active closes the editor. The view keeps its text, which is read below.
    interactionBehavior()->setActiveBehavior(nullptr);
    auto view = textView();
    // A default text that was opened and confirmed without typing arrives here as well, since the
    // editor was emptied for it.
    if (view->text().empty()) {
        deleteSelectedVGObject();
        return;
    }
    // Cut at the limit, never inside a character: a character whose UTF-16 units straddle it is
    // left out whole, so the stored text stays valid.
    if (qv_utf16Length(view->text()) > kMaximalTextLength) {
        // The view is not empty at this point, so there is a character at index 0. Its attributes
        // are given to the whole shortened text, which keeps the chosen alignment for the step
        // below.
        const pf::TextAttributes attributes = view->attributedText().attributesAt(0);
        view->setAttributedText(pf::AttributedString(textWithinMaximalLength(view->text()), attributes));
    }
    auto attributes = attributesOfAttributedString(view->attributedText());
    MVAssert(attributes.has_value(), "paragraphStyle");
    auto selected = selectedVGObject();
    auto model = selected->model();
    // The font and the appearance are carried over, but not the place: the edited text can have
    // another aspect ratio, so its quad must be worked out afresh.
    auto base = std::make_shared<QVVGObjectModel>(model->importModel(), model->propertiesModel(), nullptr);
    // The object's typesetting breaks lines only at the text's own breaks: the editor's wraps
    // become breaks, so that a long line is accepted as the lines the editor showed.
    // The breaks count towards the limit too.
    const std::string text = textWithinMaximalLength(textWithLineBreaksAt(view->text(), view->wrapPositions()));
    // The alignment is read from the editor's text and passed as a number, the form in which the
    // properties dictionary stores it. The editor's font size is left behind, because nothing else
    // is taken from those attributes.
    auto edited = modelFromModel(*base, text, static_cast<long>(attributes->paragraphStyle.alignment));
    if (edited) addVGModel(edited);
}

// --- Fonts, Add and spacing.

void QVTypeViewController::fontsItemSelected(const QVFeatureItemPtr& item) {
    // With something selected, the picked font replaces it, so the selection must be a text. No
    // selection is fine and leads to a new text.
    MVAssert(!selectedVGObject() || selectedObjectIsText(),
             "!self.selectedVGObject || [self.selectedVGObject isKindOfClass:[QVVGText class]]");
    auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
    auto importModel = selectable ? selectable->value().objectAs<QVVGTextImportModel>() : nullptr;
    MVParameterAssert(importModel, "The font item %s carries no text import model", item ? item->key().c_str() : "");
    auto processor = featureProcessor();
    // An active object with an equal import model has nothing to gain from the pick, so it ends
    // here before a model is built or a step is added.
    if (auto active = processor ? processor->importModelOfActiveObject() : nullptr;
        active && active->isEqual(*importModel))
        return;
    // Chosen before addVGModel(), while the selection still tells a font change from an added
    // text.
    auto information = playbackInformationUponFontSelection();
    std::optional<std::string> text;
    // Without a selected text this stays empty, and modelFromModel() then makes the default text.
    if (auto selected = std::dynamic_pointer_cast<QVVGText>(selectedVGObject())) text = selected->text().string();
    // No properties and no alignment are given, so the result carries no properties model and
    // prepareModel() can fill in the look of the selected text.
    auto model = modelFromModel(QVVGObjectModel(importModel, nullptr, nullptr), text, std::nullopt);
    if (model) addVGModel(model, information);
}

void QVTypeViewController::addPressed() {
    // An object in the middle of a gesture must not lose its selection, so Add does nothing until
    // the gesture has ended.
    if (objectTransformationInProgress()) return;
    // objectDeselected() is the one place that stores the model asserted next. Deselecting first
    // makes the new text take the style of the text that is selected now, not that of an earlier
    // one.
    if (hasSelectedVGObject()) deselectSelectedVGObject();
    MVAssert(modelOfMostRecentlyDeselectedVGObject_, "self.modelOfMostRecentlyDeselectedVGObject");
    // This refers into the member, which the next objectDeselected() replaces, so it is used only
    // to build the new model and not after addVGModel().
    const auto& last = *modelOfMostRecentlyDeselectedVGObject_;
    auto model = modelFromModel(QVVGObjectModel(last.importModel(), last.propertiesModel(), nullptr), std::nullopt,
                                std::nullopt);
    if (model) addVGModel(model, playbackInformationUponAddPressed());
}

void QVTypeViewController::updateControlObject() {
    auto processor = featureProcessor();
    if (!processor) return;
    auto handler = processor->vgObjectsHandler();
    auto active = handler->activeObject();
    auto selected = selectedVGObject();
    // Both are needed: the active control object is the one to be replaced and the selected vector
    // object is the one to be wrapped.
    if (!active || !selected) return;
    // Spacing alters the text object itself, so the same object is wrapped again instead of being
    // loaded anew. The new control object gets the quad settings and the perspective transform
    // that controlObjectForVGObject() would give it.
    auto replacement = QVVGControlObject::make(selected);
    setupTransformableQuad(replacement->quad());
    replacement->setPerspectiveTransform(perspectiveTransform());
    handler->replaceObject(active, replacement);
}

// --- Selection and buttons.

void QVTypeViewController::objectDeselected(const std::shared_ptr<pf::Object>& object) {
    auto control = std::dynamic_pointer_cast<QVVGControlObject>(object);
    MVParameterAssert(control, "[object isKindOfClass:[QVVGControlObject class]]");
    // A control object without a vector object leaves the previously stored model in place, so Add
    // still has a style to copy.
    if (control->vgObject()) modelOfMostRecentlyDeselectedVGObject_ = control->vgObject()->model();
    QVVGBaseViewController::objectDeselected(object);
}

void QVTypeViewController::stopSimulatingDeselectionState(std::uint64_t mode) {
    QVVGBaseViewController::stopSimulatingDeselectionState(mode);
    // On this screen Add stays available whether or not a text is selected, so it is shown again
    // once the base screen has finished.
    showAddButton();
}

bool QVTypeViewController::selectedObjectIsText() const {
    return std::dynamic_pointer_cast<QVVGText>(selectedVGObject()) != nullptr;
}

std::shared_ptr<QVVGPlaybackInformation> QVTypeViewController::playbackInformationForObjectCloning() const {
    MVAssert(selectedVGObject(), "self.selectedVGObject");
    // Text has its own wording for the playback of this step. Any other kind of object uses the
    // base screen's.
    if (selectedVGObject()->type() == QVVGObjectType(QVVGObjectTypeText))
        return QVVGPlaybackInformation::playbackInformationWithDescription(qv_textObjectCloning());
    return QVVGBaseViewController::playbackInformationForObjectCloning();
}

std::shared_ptr<QVVGPlaybackInformation> QVTypeViewController::playbackInformationForObjectDeletion() const {
    MVAssert(selectedVGObject(), "self.selectedVGObject");
    if (selectedVGObject()->type() == QVVGObjectType(QVVGObjectTypeText))
        return QVVGPlaybackInformation::playbackInformationWithDescription(qv_textObjectDeletion());
    return QVVGBaseViewController::playbackInformationForObjectDeletion();
}

std::shared_ptr<QVVGPlaybackInformation> QVTypeViewController::playbackInformationUponFontSelection() const {
    return QVVGPlaybackInformation::playbackInformationWithDescription(
        hasSelectedVGObject() ? qv_textObjectFontChange() : qv_textObjectAdding());
}

std::shared_ptr<QVVGPlaybackInformation> QVTypeViewController::playbackInformationUponAddPressed() const {
    return QVVGPlaybackInformation::playbackInformationWithDescription(qv_textObjectAdding());
}

// --- Keyboard and layout.

void QVTypeViewController::updateViewConstraints() {
    // The member is tested directly because textEditBehavior() would create the editor for a mere
    // layout pass. The editor can also be made before the view is loaded, and then a later call
    // does the layout.
    if (!textEditBehavior_ || !isViewLoaded()) return;
    editorLayout_.constrain(view(), textEditBehavior_->textView());
}

// --- Models and attributes.

std::shared_ptr<QVVGObjectModel> QVTypeViewController::modelFromModel(const QVVGObjectModel& model,
                                                                      const std::optional<std::string>& text,
                                                                      std::optional<long> alignment) {
    // The cast turns both a null import model and one of another kind into null, so either raises
    // below.
    auto importModel = std::dynamic_pointer_cast<QVVGTextImportModel>(model.importModel());
    MVParameterAssert(importModel, "[model.importModel isKindOfClass:[QVVGTextImportModel class]]");
    MVParameterAssert(!model.propertiesModel() ||
                          std::dynamic_pointer_cast<QVVGTextPropertiesModel>(model.propertiesModel()),
                      "!model.propertiesModel || [model.propertiesModel isKindOfClass:[QVVGTextPropertiesModel class]]");
    // The edit is made on a dictionary of the model's values. The model passed in, which other
    // objects may share, is left alone.
    pf::Dictionary importValues = importModel->dictionaryValue();
    // The key is set even when there is no text: a null value overwrites the old characters,
    // whereas leaving the key out of this step would keep them.
    importValues.set(pf::Value("text"), text ? pf::Value(*text) : pf::Value());
    auto newImport = pf::Model::withDictionary<QVVGTextImportModel>(importValues);
    if (!newImport) {
        MVLogError("Could not make the text's import model: %s", newImport.error().description().c_str());
        // Callers have to check for null. The three in this class then add nothing, so the
        // selected object stays as it was.
        return nullptr;
    }
    std::shared_ptr<QVVGObjectPropertiesModel> properties = model.propertiesModel();
    // Without an alignment the properties model is passed on as it came, null included.
    if (alignment) {
        auto current = std::dynamic_pointer_cast<QVVGTextPropertiesModel>(properties);
        // A model without properties starts from the defaults of a fresh QVVGTextPropertiesModel,
        // and then only the alignment differs from them.
        pf::Dictionary values = current ? current->dictionaryValue() : QVVGTextPropertiesModel().dictionaryValue();
        values.set(pf::Value("textAlignment"), pf::Value(*alignment));
        auto newProperties = pf::Model::withDictionary<QVVGTextPropertiesModel>(values);
        if (!newProperties) {
            MVLogError("Could not make the text's properties: %s", newProperties.error().description().c_str());
            return nullptr;
        }
        properties = *newProperties;
    }
    return std::make_shared<QVVGObjectModel>(*newImport, properties, model.spatialModel());
}

std::optional<pf::TextAttributes> QVTypeViewController::attributesOfAttributedString(const pf::AttributedString& string) {
    // Index 0 exists only when there is at least one character.
    if (string.empty()) return std::nullopt;
    return string.attributesAt(0);
}

pf::TextAttributes QVTypeViewController::attributesWithFixedFontSize(const pf::TextAttributes& attributes) {
    pf::TextAttributes fixed = attributes;
    // The size is changed on a copy, so the attributes of the object's own text keep their size.
    fixed.font = attributes.font.withSize(kEditorFontSize);
    return fixed;
}

std::string QVTypeViewController::textWithinMaximalLength(const std::string& text) {
    // With 999 units before it, a character that takes two UTF-16 units would end at 1001, so the
    // result stops at 999 units.
    return std::string(qv_prefixWithUTF16Length(text, kMaximalTextLength));
}

std::string QVTypeViewController::textWithLineBreaksAt(const std::string& text, const std::vector<std::size_t>& wraps) {
    std::string out;
    // Each wrap adds at most one byte, so this size is enough for the whole result.
    out.reserve(text.size() + wraps.size());
    std::size_t from = 0;
    // The wraps are byte offsets into the text and are expected in ascending order. For "hello big
    // world" with a wrap at 10, the end moves back from 10 to 9, "hello big" and a break are
    // written, and copying resumes at 10 with "world".
    for (const std::size_t wrap : wraps) {
        // Skips a wrap at 0, a repeated or backward one, and one at or past the end, none of which
        // would separate two pieces of text.
        if (wrap <= from || wrap >= text.size()) continue;
        std::size_t end = wrap;
        while (end > from && text[end - 1] == ' ') --end;
        out.append(text, from, end - from);
        out += '\n';
        // Copying resumes at the wrap and not at the trimmed end, so the dropped spaces do not
        // reappear at the start of the next line.
        from = wrap;
    }
    // Writes the last line, or the whole text unchanged when there were no wraps.
    out.append(text, from, std::string::npos);
    return out;
}

void QVTypeViewController::describe(pf::ClassDescription<QVTypeViewController>& d) {
    using C = QVTypeViewController;
    d.initializer(
        [](const std::shared_ptr<QVSession>& session, const std::shared_ptr<QVNavigationState>& navigationState) {
            return std::make_shared<QVTypeViewController>(session, navigationState);
        });
    d.handler("fontsItemSelected:", [](C& c, const std::shared_ptr<pf::Object>& o) {
        // An object of another class becomes null in the cast, and fontsItemSelected() raises for
        // it.
        c.fontsItemSelected(std::dynamic_pointer_cast<QVFeatureItem>(o));
    });
    // Handlers whose name has no colon take no argument. Both spacing handlers end in
    // updateControlObject().
    d.handler("charactersValueChangeEnded", [](C& c) { c.charactersValueChangeEnded(); });
    d.handler("linesValueChangeEnded", [](C& c) { c.linesValueChangeEnded(); });
}
