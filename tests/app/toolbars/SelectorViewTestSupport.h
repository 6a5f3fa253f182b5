/*
 * Gives tests a selector view in a window whose data, touches and time they control. NumbersSource
 * supplies numbered sections, NumberedCell shows a number and logs edit mode calls, and Recorder
 * turns delegate calls into short strings that a test can compare in order. SelectorViewTest
 * builds the view in SetUp but connects source and delegates in attach, so a test can change
 * counts, switches or answers in between. After attach, the touch helpers send input and let time
 * pass, and the results are read from the recorder's events or from the cells.
 */
#pragma once

// Cells, headers, a data source and a recorder of delegate calls around a selector view in a
// window: what the selector view's tests share.

#include "app/toolbars/selector/QVSelectorView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/toolbars/cells/QVDeletableCell.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/containers/CollectionViewCell.h"
#include "platform/ui/containers/CollectionViewFlowLayout.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/input/TapGestureRecognizer.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "platform/ui/widgets/Label.h"
#include "tests/platform/ui/UITestSupport.h"

namespace selector_view_test_support {

using pf::IndexPath;
using pf::Point;
using pf::Rect;
using pf::Size;

// A cell with a number; its bottom strip is the deletion target, and a small interactive view
// inside the strip stands for a subview that takes touches of its own.
class NumberedCell : public pf::CollectionViewCell, public QVDeletableCell {
    PF_CLASS(NumberedCell, pf::CollectionViewCell)

public:
    // The subviews get no frames here; layoutSubviews sets them from the bounds the cell is given.
    // The knob is a child of the target, so it moves with the strip.
    NumberedCell() {
        label = pf::Label::make();
        label->setTextAlignment(pf::TextAlignment::Center);
        label->setTextColor(pf::Color::white());
        contentView()->addSubview(label);
        target = pf::View::make();
        target->setBackgroundColor(pf::Color::rgba(0.8, 0.2, 0.2));
        contentView()->addSubview(target);
        knob = pf::View::make();
        knob->setBackgroundColor(pf::Color::rgba(0.2, 0.2, 0.8));
        target->addSubview(knob);
    }
    void layoutSubviews() override {
        pf::CollectionViewCell::layoutSubviews();
        const Rect b = contentView()->bounds();
        label->setFrame(b);
        // In a 60-point cell the strip covers y 44 to 60, and the knob its leftmost 8 points. A
        // touch at a height fraction of 0.3, y 18, therefore misses both.
        target->setFrame(Rect::make(0, b.size.height - 16, b.size.width, 16));
        knob->setFrame(Rect::make(0, 0, 8, 16));
    }
    void show(int number) {
        value = number;
        label->setText(std::to_string(number));
        // The hue repeats every 12 numbers: 3 and 15 both give 0.25.
        setBackgroundColor(pf::Color::fromHSB((number % 12) / 12.0, 0.6, 0.7));
    }
    void prepareForReuse() override {
        pf::CollectionViewCell::prepareForReuse();
        // A reused cell drops its edit state itself.
        inEditMode = false;
        // -1 marks a cell that has not been given a number since its reuse, as fill hands out
        // numbers from 0. The log is kept, so it can span several items.
        value = -1;
    }
    void enterEditMode() override {
        inEditMode = true;
        // Noted at the moment of entry, as animations may be switched back on afterwards. The
        // field starts as true, so false proves that edit mode was entered with animations off.
        enteredWithAnimations = pf::View::areAnimationsEnabled();
        log.push_back("enter");
    }
    void leaveEditMode() override {
        inEditMode = false;
        log.push_back("leave");
    }
    // With deletable cleared the cell offers no target, which stands for an item that cannot be
    // deleted by touch.
    std::shared_ptr<pf::View> targetViewForDeletion() override { return deletable ? target : nullptr; }
    void deletionStarted() override { log.push_back("deletionStarted"); }
    void deletionCancelled() override { log.push_back("deletionCancelled"); }

    std::shared_ptr<pf::Label> label;
    std::shared_ptr<pf::View> target, knob;
    int value = -1;
    bool inEditMode = false, enteredWithAnimations = true, deletable = true;
    std::vector<std::string> log;
};

// A proper cell class that is not deletable and is unrelated to NumberedCell.
class OtherCell : public pf::CollectionViewCell {
    PF_CLASS(OtherCell, pf::CollectionViewCell)
};

// A reusable view that does not derive from the cell class. Its class can still be put into
// cellClasses, because that list takes a pointer to any class.
class NotACell : public pf::CollectionReusableView {
    PF_CLASS(NotACell, pf::CollectionReusableView)
};

class TitleHeader : public pf::CollectionReusableView {
    PF_CLASS(TitleHeader, pf::CollectionReusableView)

public:
    TitleHeader() { setBackgroundColor(pf::Color::grey(0.3)); }
    // Stays -1 until the source prepares the header, so a header that was never prepared can be
    // told apart.
    long section = -1;
};

// Sections of numbers. Headers are offered per the three switches.
class NumbersSource : public QVSelectorViewDataSource {
public:
    std::size_t numberOfSections() override { return sections.size(); }
    // at() throws for a section out of range, and also for a negative one, which becomes a huge
    // unsigned number in the cast.
    std::size_t numberOfItemsInSection(long s) override { return sections.at(std::size_t(s)).size(); }
    std::vector<const pf::Class*> cellClassesForSelectorView() override { return cellClasses; }
    const pf::Class& cellClassForIndexPath(IndexPath) override { return NumberedCell::staticClass(); }
    void prepareCellForDisplay(pf::CollectionViewCell& cell, IndexPath p) override {
        ++prepared;
        // The cast relies on cellClassForIndexPath answering NumberedCell for every path. The path
        // itself is not range-checked here, so it must match the current sections.
        static_cast<NumberedCell&>(cell).show(sections[std::size_t(p.section)][std::size_t(p.item)]);
    }
    const pf::Class* sectionHeaderClassForSelectorView() override {
        return offersHeaderClass ? &TitleHeader::staticClass() : nullptr;
    }
    bool implementsPrepareSectionHeaderForDisplay() const override { return offersPrepareHeader; }
    void prepareSectionHeaderForDisplay(pf::CollectionReusableView& header, long section) override {
        // Valid because TitleHeader is the one header class this source offers.
        static_cast<TitleHeader&>(header).section = section;
    }
    std::optional<bool> shouldDisplayHeaderForSection(long section) override {
        // No value means that the source gives no answer, which differs from answering true or
        // false. Once it answers, the default hidden section of -1 matches no real section, so
        // every header is wanted.
        if (!answersDisplayHeader) return std::nullopt;
        return section != hiddenHeaderSection;
    }

    // Replaces all sections and numbers the items through from 0: {2, 3} gives {0, 1} and {2, 3,
    // 4}. A count of 0 leaves an empty section. The selector view is not told, so a test that
    // calls this after attach has to report the change itself.
    void fill(const std::vector<int>& counts) {
        sections.clear();
        int next = 0;
        for (int c : counts) {
            sections.emplace_back();
            for (int i = 0; i < c; ++i) sections.back().push_back(next++);
        }
    }

    std::vector<std::vector<int>> sections;
    std::vector<const pf::Class*> cellClasses{&NumberedCell::staticClass()};
    bool offersHeaderClass = false, offersPrepareHeader = false, answersDisplayHeader = false;
    long hiddenHeaderSection = -1;
    // Counts the preparations since the source was made; fill does not reset it.
    int prepared = 0;
};

class Recorder : public QVSelectorViewDelegate, public QVSelectorViewEditModeDelegate {
public:
    std::optional<bool> selectorViewShouldSelectItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        // Refuses just the listed paths; for the others it leaves the decision to the selector
        // view by giving no answer.
        if (vetoSelect.count(p)) return false;
        return std::nullopt;
    }
    void selectorViewWillSelectItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("will " + p.description());
    }
    void selectorViewDidSelectItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("did " + p.description());
    }
    void selectorViewDidDeselectItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("deselect " + p.description());
    }
    // These flags take the place of leaving out an optional delegate method, so one recorder can
    // act as a delegate with or without it.
    bool implementsDidLongPressItemAtIndexPath() const override { return takesLongPress; }
    void selectorViewDidLongPressItemAtIndexPath(QVSelectorView&, std::optional<IndexPath> p) override {
        events.push_back("long " + (p ? p->description() : "none"));
    }
    void selectorViewDidTapHeaderAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("header " + p.description());
    }
    std::optional<bool> selectorViewShouldAnimateChangeOfKindToSectionsAtIndexes(QVSelectorView&,
                                                                                 QVSelectorViewChangeKind kind,
                                                                                 const pf::IndexSet&) override {
        // The kind is recorded before the answer is given, so it is known even when
        // animateSections is empty.
        sectionKinds.push_back(kind);
        return animateSections;
    }
    void selectorViewContentDidChange(QVSelectorView&) override { ++contentChanges; }

    void selectorViewDidEnterEditMode(QVSelectorView&) override { events.push_back("entered"); }
    void selectorViewDidLeaveEditMode(QVSelectorView&) override { events.push_back("left"); }
    void selectorViewHandleEditTapOnItemAtIndexPath(QVSelectorView&, std::optional<IndexPath> p) override {
        events.push_back("edit tap " + (p ? p->description() : "none"));
    }
    std::optional<bool> selectorViewShouldDeleteItemAtIndexPath(QVSelectorView&, IndexPath) override {
        return allowDeletion;
    }
    bool implementsDeleteItemAtIndexPath() const override { return deletes; }
    void selectorViewDeleteItemAtIndexPath(QVSelectorView&, IndexPath p) override {
        events.push_back("delete " + p.description());
        // Runs after the event is logged and lets a test remove the item from its source during
        // the call. The check is needed because calling an empty std::function throws.
        if (onDelete) onDelete(p);
    }

    std::vector<std::string> events;
    std::set<IndexPath> vetoSelect;
    bool takesLongPress = true, deletes = true;
    std::optional<bool> allowDeletion;
    std::optional<bool> animateSections;
    std::vector<QVSelectorViewChangeKind> sectionKinds;
    int contentChanges = 0;
    std::function<void(IndexPath)> onDelete;
};

class SelectorViewTest : public qvtest::UITest {
protected:
    void SetUp() override {
        window->makeKeyAndVisible();
        window->setRootView(root);
        root->setBackgroundColor(pf::Color::black());
        selector = QVSelectorView::make(Rect::make(0, 100, 400, 60));
        selector->setItemSize({60, 60});
        selector->setBackgroundColor(pf::Color::grey(0.15));
        root->addSubview(selector);
        // Four 60-point items take 240 of the 400 points, so they fit without scrolling.
        source->fill({4});
    }
    void attach() {
        selector->setDataSource(source);
        selector->setDelegate(recorder);
        selector->setEditModeDelegate(recorder);
        layOut();
    }
    // Works from the outside in, so the collection view is laid out last, after the views around
    // it have settled.
    void layOut() {
        root->layoutIfNeeded();
        selector->layoutIfNeeded();
        selector->collectionView()->layoutIfNeeded();
    }
    Rect cellFrame(IndexPath p) {
        // Read from the layout and not from a cell. A missing item is reported as a failure and
        // gives an empty rectangle, so the caller does not dereference nothing.
        auto attributes = selector->collectionView()->layoutAttributesForItemAtIndexPath(p);
        EXPECT_TRUE(attributes.has_value()) << p.description();
        return attributes ? attributes->frame : Rect{};
    }
    std::shared_ptr<NumberedCell> cell(IndexPath p) {
        // Null when there is no cell for the path or when it is of another class, so callers have
        // to allow for it.
        return std::dynamic_pointer_cast<NumberedCell>(selector->cellForItemAtIndexPath(p));
    }
    // Window coordinates of a point in an item's cell, given as fractions of the cell.
    Point pointIn(IndexPath p, double fx = 0.5, double fy = 0.3) {
        auto c = selector->cellForItemAtIndexPath(p);
        EXPECT_NE(c, nullptr) << p.description();
        if (!c) return {};
        const Rect r = c->convertRectToView(c->bounds(), nullptr);
        return {r.minX() + r.size.width * fx, r.minY() + r.size.height * fy};
    }
    void tapAt(Point windowPoint) {
        touches.tap(windowPoint);
        // Lets half a second of test time pass, so that delayed handling of the tap is over before
        // the test looks at the events.
        advance(0.5);
    }
    void longPressAt(Point windowPoint) {
        touches.touchDown(1, windowPoint);
        // The finger stays down without moving for this time, which is what makes it a long press
        // and not a tap. Down and up must use the same touch number.
        advance(0.7);
        touches.touchUp(1);
        advance(0.5);
    }
    // A horizontally scrolling bar too short for its items: no even spacing, items back to back.
    void makeLongBar(int count = 20) {
        source->fill({count});
        selector->setFrame(Rect::make(0, 100, 330, 60));
        attach();
    }
    double offsetX() const { return selector->contentOffset().x; }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<pf::View> root = pf::View::make();
    std::shared_ptr<QVSelectorView> selector;
    std::shared_ptr<NumbersSource> source = std::make_shared<NumbersSource>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    // Has to come after window, which it is initialised from.
    pf::TouchSynthesizer touches{window};
};

// MARK: Creation and data source

}  // namespace selector_view_test_support
