#include "app/foundation/views/QVViewUtilities.h"

#include <gtest/gtest.h>

#include "MVKit/MVException.h"

namespace {

TEST(QVViewUtilitiesTest, TraitBlocksRunByClassAndIdiom) {
    using SC = pf::UserInterfaceSizeClass;
    std::string ran;
    auto mark = [&](const char* what) { return [&ran, what] { ran += what; }; };
    pf::TraitCollection unspecified;
    qv_verticalRegular(unspecified, mark("R"), mark("C"));
    qv_verticalRegular(pf::TraitCollection::withVerticalSizeClass(SC::Compact), mark("R"), mark("C"));
    qv_horizontalRegular(pf::TraitCollection::withHorizontalSizeClass(SC::Regular), mark("r"), mark("c"));
    qv_verticalRegular(unspecified, nullptr, mark("C"));  // a missing block is skipped
    EXPECT_EQ(ran, "RCr");

    ran.clear();
    pf::TraitCollection phone, pad;
    phone.idiom = pf::UserInterfaceIdiom::Phone;
    pad.idiom = pf::UserInterfaceIdiom::Pad;
    qv_phoneIdiom(phone, mark("phone"), mark("pad"));
    qv_phoneIdiom(pad, mark("phone"), mark("pad"));
    qv_phoneIdiom(unspecified, mark("phone"), mark("pad"));
    EXPECT_EQ(ran, "phonepad");
}

TEST(QVViewUtilitiesTest, ShowingAndHidingChangeOnlyTheAlpha) {
    auto view = pf::View::make(pf::Rect::make(0, 0, 10, 10));
    view->setHidden(true);
    view->setAlpha(0.2);
    qv_showViewWithDuration(*view, 0);
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_TRUE(view->isHidden());
    view->setHidden(false);
    qv_hideViewWithDuration(*view, 0);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_FALSE(view->isHidden());

    auto a = pf::View::make(), b = pf::View::make(), c = pf::View::make();
    for (auto& v : {a, b, c}) view->addSubview(v);
    b->setHidden(true);
    qv_hideAllSubviewsExcept(*view, *b);
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(c->isHidden());
    EXPECT_THROW(qv_hideAllSubviewsExcept(*view, *pf::View::make()), MVInvalidArgumentException);
}

TEST(QVViewUtilitiesTest, ChildControllersGoInAndOut) {
    auto parent = std::make_shared<pf::ViewController>();
    auto first = std::make_shared<pf::ViewController>();
    auto second = std::make_shared<pf::ViewController>();
    qv_addChildViewController(*parent, first, *parent->view());
    qv_insertChildViewControllerBelow(*parent, second, *parent->view(), *first->view());
    ASSERT_EQ(parent->childViewControllers().size(), 2u);
    EXPECT_EQ(parent->view()->subviews().front(), second->view());
    EXPECT_EQ(first->parentViewController(), parent);
    qv_removeChildViewController(first);
    EXPECT_EQ(parent->childViewControllers().size(), 1u);
    EXPECT_EQ(first->view()->superview(), nullptr);
    EXPECT_EQ(first->parentViewController(), nullptr);
}

TEST(QVViewUtilitiesTest, FlatteningKeepsPositionsInPostOrder) {
    auto root = std::make_shared<pf::Layer>();
    auto child = std::make_shared<pf::Layer>();
    auto grandchild = std::make_shared<pf::Layer>();
    root->setFrame(pf::Rect::make(10, 10, 100, 100));
    child->setFrame(pf::Rect::make(5, 5, 20, 20));
    grandchild->setFrame(pf::Rect::make(1, 1, 4, 4));
    root->addSublayer(child);
    child->addSublayer(grandchild);

    std::vector<pf::Layer*> order;
    qv_inOrderTraverseEveryLayer(*root, [&](pf::Layer& l) { order.push_back(&l); });
    EXPECT_EQ(order, (std::vector<pf::Layer*>{root.get(), child.get(), grandchild.get()}));

    qv_flattenLayerTree(*root);
    ASSERT_EQ(root->sublayers().size(), 2u);
    EXPECT_EQ(root->sublayers()[0], grandchild);
    EXPECT_EQ(root->sublayers()[1], child);
    EXPECT_EQ(child->frame(), pf::Rect::make(15, 15, 20, 20));
    EXPECT_EQ(grandchild->frame(), pf::Rect::make(16, 16, 4, 4));
    EXPECT_TRUE(child->sublayers().empty());
}

TEST(QVViewUtilitiesTest, Images) {
    auto pixel = [](double r, double g, double b, double a) {
        cv::Mat m(1, 1, CV_8UC4, cv::Scalar(r, g, b, a));
        return *pf::Image::withMat(m, 2);
    };
    auto half = qv_colorizeWithAlpha(*pixel(200, 100, 51, 255), 0.5);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->mat().at<cv::Vec4b>(0, 0), cv::Vec4b(100, 50, 26, 128));  // halves go to the even neighbour
    EXPECT_EQ(half->scale(), 2);
    cv::Mat grey(1, 2, CV_8UC1, cv::Scalar(77));
    auto greyImage = *pf::Image::withMat(grey, 1);
    EXPECT_FALSE(qv_colorizeWithAlpha(*greyImage, 0.5));
    auto rgba = qv_rgbaImage(greyImage);
    EXPECT_EQ(rgba->mat().at<cv::Vec4b>(0, 1), cv::Vec4b(77, 77, 77, 255));
    auto already = pixel(1, 2, 3, 4);
    EXPECT_EQ(qv_rgbaImage(already), already);

    EXPECT_THROW(qv_coloredImage(std::nullopt, {0, 0}), MVInvalidArgumentException);  // the colour is checked first
    try {
        qv_coloredImage(pf::Color::white(), {0, 0});
        FAIL();
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("Image size must not be (0 ,0)"), std::string::npos);
    }
    auto filled = qv_coloredImage(pf::Color::rgba(1, 0, 0), {3, 2});
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->size(), (pf::Size{3, 2}));
    EXPECT_EQ(filled->mat().at<cv::Vec4b>(1, 1), cv::Vec4b(255, 0, 0, 255));
    EXPECT_TRUE(qv_coloredImage(pf::Color::white(), {0, 5}));
}

TEST(QVViewUtilitiesTest, TransparentViewTakesTouchesOnlyOnItsContent) {
    auto container = pf::View::make(pf::Rect::make(0, 0, 300, 300));
    auto behind = pf::View::make(container->bounds());
    auto overlay = QVTransparentView::make(container->bounds());
    auto button = pf::View::make(pf::Rect::make(10, 10, 50, 50));
    container->addSubview(behind);
    container->addSubview(overlay);
    overlay->addSubview(button);
    EXPECT_EQ(container->hitTest({20, 20}, nullptr), button);
    EXPECT_EQ(container->hitTest({200, 200}, nullptr), behind);
    button->setAlpha(0);
    EXPECT_EQ(container->hitTest({20, 20}, nullptr), behind);
    button->setAlpha(1);
    button->setUserInteractionEnabled(false);
    EXPECT_EQ(container->hitTest({20, 20}, nullptr), behind);
}

}  // namespace
