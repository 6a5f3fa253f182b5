#pragma once

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/layout/LayoutEngine.h"
#include "platform/ui/layout/LayoutItem.h"

namespace qvtest {

// A layout item standing in for a view: a rectangle, an intrinsic size and a place in a tree,
// with the tree and rectangle hooks called the way a view calls them.
class TestLayoutItem : public pf::LayoutItem {
public:
    explicit TestLayoutItem(std::string name, pf::Rect rect = {}) : name(std::move(name)), rect_(rect) {}

    pf::LayoutItem* layoutSuperitem() const override { return parent_; }
    std::vector<pf::LayoutItem*> layoutSubitems() const override {
        return std::vector<pf::LayoutItem*>(children_.begin(), children_.end());
    }
    pf::Rect layoutRect() const override { return rect_; }
    void setLayoutRect(const pf::Rect& rect) override {
        rect_ = rect;
        ++rectSets;
    }
    pf::Size intrinsicContentSize() const override { return intrinsic; }
    void constraintLayoutNeedsUpdate() override { ++layoutRequests; }

    pf::Status addChild(TestLayoutItem* child) {
        child->layoutSuperitemWillChange();
        if (child->parent_) child->parent_->dropChild(child);
        child->parent_ = this;
        children_.push_back(child);
        return child->layoutSuperitemDidChange();
    }
    pf::Status removeFromParent() {
        layoutSuperitemWillChange();
        if (parent_) parent_->dropChild(this);
        parent_ = nullptr;
        return layoutSuperitemDidChange();
    }
    // Moves the item as code outside the engine would.
    pf::Status setRect(pf::Rect rect) {
        rect_ = rect;
        return layoutRectDidChange();
    }
    pf::Status setIntrinsic(pf::Size size) {
        intrinsic = size;
        return invalidateIntrinsicContentSize();
    }
    TestLayoutItem* parent() const { return parent_; }

    std::string name;
    pf::Size intrinsic{pf::NoIntrinsicMetric, pf::NoIntrinsicMetric};
    int rectSets = 0;
    int layoutRequests = 0;

private:
    void dropChild(TestLayoutItem* child) { children_.erase(std::find(children_.begin(), children_.end(), child)); }

    TestLayoutItem* parent_ = nullptr;
    std::vector<TestLayoutItem*> children_;
    pf::Rect rect_;
};

// Owns the items of a test; items are made constrained (not translating) unless asked.
class TestLayoutTree {
public:
    explicit TestLayoutTree(pf::Size rootSize = {375, 667})
        : root(make("root", nullptr, true, pf::Rect::make(0, 0, rootSize.width, rootSize.height))) {}
    // Subitems go before their superitems, as in a view tree.
    ~TestLayoutTree() {
        while (!items_.empty()) items_.pop_back();
    }

    TestLayoutItem* make(std::string name, TestLayoutItem* parent, bool translates = false, pf::Rect rect = {}) {
        items_.push_back(std::make_unique<TestLayoutItem>(std::move(name), rect));
        TestLayoutItem* item = items_.back().get();
        (void)item->setTranslatesAutoresizingMaskIntoConstraints(translates);
        if (parent) (void)parent->addChild(item);
        return item;
    }
    TestLayoutItem* add(std::string name, TestLayoutItem* parent = nullptr) {
        return make(std::move(name), parent ? parent : root);
    }
    void destroy(TestLayoutItem* item) {
        (void)item->removeFromParent();
        items_.erase(std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; }));
    }
    void layout() {
        if (pf::LayoutEngine* engine = root->layoutEngine()) engine->applyToTree();
    }

    // Destroyed after the items, which the root's engine outlives only as long as the root.
    std::deque<std::unique_ptr<TestLayoutItem>> items_;
    TestLayoutItem* root;
};

}  // namespace qvtest
