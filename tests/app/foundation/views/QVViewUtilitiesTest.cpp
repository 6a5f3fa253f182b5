/*
 * Covers the view, layer, image and rotation helpers, mostly by building small trees by hand and
 * comparing the outcome with worked-out values. Image results are checked pixel by pixel, and the
 * colour blend also against a separate reference computed with OpenCV. The rotation tests at the
 * end use a fixture with a real window: giving it a screen of another size starts a transition,
 * the controller puts a snapshot over it, and advancing the test's time plays the fade. Log
 * messages are read from a shared capturing target.
 */
#include "app/foundation/views/QVViewUtilities.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MVKit/MVException.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/Screen.h"
#include "platform/ui/controllers/TransitionContext.h"
#include "platform/ui/controllers/TransitionCoordinator.h"
#include "platform/ui/views/Window.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

TEST(QVViewUtilitiesTest, TraitBlocksRunByClassAndIdiom) {
    using SC = pf::UserInterfaceSizeClass;
    std::string ran;
    // Each block appends its own mark, so the string shows which blocks ran and in what order. The
    // label is copied into the block, while the string is shared by reference.
    auto mark = [&](const char* what) { return [&ran, what] { ran += what; }; };
    pf::TraitCollection unspecified;
    // An unspecified vertical class counts as regular, so this call adds "R". The next two add "C"
    // and "r", and the last adds nothing, because a missing regular block does not fall back to
    // the compact one.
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
    // Unlike the size classes, an unspecified idiom has no default side: neither block runs, and
    // the string stays "phonepad".
    qv_phoneIdiom(unspecified, mark("phone"), mark("pad"));
    EXPECT_EQ(ran, "phonepad");
}

TEST(QVViewUtilitiesTest, ShowingAndHidingChangeOnlyTheAlpha) {
    auto view = pf::View::make(pf::Rect::make(0, 0, 10, 10));
    // The view starts hidden so that the test can tell the two properties apart: showing raises
    // the alpha to 1 but leaves the hidden flag set.
    view->setHidden(true);
    view->setAlpha(0.2);
    qv_showViewWithDuration(*view, 0);
    EXPECT_EQ(view->alpha(), 1);
    EXPECT_TRUE(view->isHidden());
    view->setHidden(false);
    // With a duration of 0 the new alpha can be read right after the call, without advancing any
    // time.
    qv_hideViewWithDuration(*view, 0);
    EXPECT_EQ(view->alpha(), 0);
    EXPECT_FALSE(view->isHidden());

    auto a = pf::View::make(), b = pf::View::make(), c = pf::View::make();
    for (auto& v : {a, b, c}) view->addSubview(v);
    // The view to keep starts hidden, so the call has to unhide it as well as hide its siblings.
    b->setHidden(true);
    qv_hideAllSubviewsExcept(*view, *b);
    EXPECT_TRUE(a->isHidden());
    EXPECT_FALSE(b->isHidden());
    EXPECT_TRUE(c->isHidden());
    // A view that is not a subview is refused; otherwise the call would have hidden everything and
    // kept nothing.
    EXPECT_THROW(qv_hideAllSubviewsExcept(*view, *pf::View::make()), MVInvalidArgumentException);
}

TEST(QVViewUtilitiesTest, ChildControllersGoInAndOut) {
    auto parent = std::make_shared<pf::ViewController>();
    auto first = std::make_shared<pf::ViewController>();
    auto second = std::make_shared<pf::ViewController>();
    qv_addChildViewController(*parent, first, *parent->view());
    // The second controller was added later, but its view goes under the first one's, so it must
    // come first in the subviews, which are ordered from back to front.
    qv_insertChildViewControllerBelow(*parent, second, *parent->view(), *first->view());
    ASSERT_EQ(parent->childViewControllers().size(), 2u);
    EXPECT_EQ(parent->view()->subviews().front(), second->view());
    EXPECT_EQ(first->parentViewController(), parent);
    // Removal has to undo both relations, the child's link to its parent controller and its view's
    // place in the hierarchy.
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
    // Despite its name the traversal visits a layer before its sublayers.
    qv_inOrderTraverseEveryLayer(*root, [&](pf::Layer& l) { order.push_back(&l); });
    EXPECT_EQ(order, (std::vector<pf::Layer*>{root.get(), child.get(), grandchild.get()}));

    // The flattened sublayers come out deepest first, the reverse of the visit order above. Frames
    // add up the origins on the way, the root's included: the child lands at 10 + 5 = 15 and the
    // grandchild at 10 + 5 + 1 = 16, with sizes unchanged.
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
    // The factor applies to all four channels, not just alpha: 200, 100, 51 and 255 become 100,
    // 50, 25.5 and 127.5 before rounding. The scale of 2 must carry over.
    auto half = qv_colorizeWithAlpha(*pixel(200, 100, 51, 255), 0.5);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->mat().at<cv::Vec4b>(0, 0), cv::Vec4b(100, 50, 26, 128));  // halves go to the even neighbour
    EXPECT_EQ(half->scale(), 2);
    cv::Mat grey(1, 2, CV_8UC1, cv::Scalar(77));
    auto greyImage = *pf::Image::withMat(grey, 1);
    // A single-channel image gives an empty result here; converting it with qv_rgbaImage spreads
    // the grey over three channels and adds full alpha.
    EXPECT_FALSE(qv_colorizeWithAlpha(*greyImage, 0.5));
    auto rgba = qv_rgbaImage(greyImage);
    EXPECT_EQ(rgba->mat().at<cv::Vec4b>(0, 1), cv::Vec4b(77, 77, 77, 255));
    auto already = pixel(1, 2, 3, 4);
    // An image that is already in the right format comes back as the same object, with no copy
    // made.
    EXPECT_EQ(qv_rgbaImage(already), already);

    EXPECT_THROW(qv_coloredImage(std::nullopt, {0, 0}), MVInvalidArgumentException);  // the colour is checked first
    // The exception is caught by hand because its reason is checked too, not just its type.
    try {
        qv_coloredImage(pf::Color::white(), {0, 0});
        FAIL();
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("Image size must not be (0 ,0)"), std::string::npos);
    }
    auto filled = qv_coloredImage(pf::Color::rgba(1, 0, 0), {3, 2});
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->size(), (pf::Size{3, 2}));
    // The matrix is indexed by row and then column, so this is the middle pixel of the lower row
    // in an image 3 wide and 2 high.
    EXPECT_EQ(filled->mat().at<cv::Vec4b>(1, 1), cv::Vec4b(255, 0, 0, 255));
    // One zero dimension is accepted; the size refused above has both at zero.
    EXPECT_TRUE(qv_coloredImage(pf::Color::white(), {0, 5}));
}

TEST(QVViewUtilitiesTest, TransparentViewTakesTouchesOnlyOnItsContent) {
    auto container = pf::View::make(pf::Rect::make(0, 0, 300, 300));
    auto behind = pf::View::make(container->bounds());
    // The overlay covers the whole container and lies above the view behind it, so an ordinary
    // view in its place would take each of these touches.
    auto overlay = QVTransparentView::make(container->bounds());
    auto button = pf::View::make(pf::Rect::make(10, 10, 50, 50));
    container->addSubview(behind);
    container->addSubview(overlay);
    overlay->addSubview(button);
    EXPECT_EQ(container->hitTest({20, 20}, nullptr), button);
    // The point is inside the overlay but outside its button, so the overlay gives it up and the
    // view behind gets it.
    EXPECT_EQ(container->hitTest({200, 200}, nullptr), behind);
    // A fully transparent button takes no touches, and neither does one with interaction disabled.
    // In both cases the touch must pass on to the view behind instead of stopping at the overlay.
    button->setAlpha(0);
    EXPECT_EQ(container->hitTest({20, 20}, nullptr), behind);
    button->setAlpha(1);
    button->setUserInteractionEnabled(false);
    EXPECT_EQ(container->hitTest({20, 20}, nullptr), behind);
}

// Spacers share what the subviews leave of the width, before, between and after them.
TEST(QVViewUtilitiesTest, EqualSpacingLeavesEqualGaps) {
    struct Case {
        double width;
        std::vector<double> subviewWidths;
    };
    // The gap is the free width divided by one more than the number of subviews. For width 250 the
    // subviews take 75, and the remaining 175 is split into five gaps of 35. With no subviews a
    // single spacer takes all 300.
    const Case cases[] = {{300, {}}, {300, {40}}, {300, {40, 60}}, {250, {10, 20, 30, 15}}, {101, {33, 17}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", " << c.subviewWidths.size() << " subviews");
        auto container = pf::View::make(pf::Rect::make(0, 0, c.width, 80));
        std::vector<std::shared_ptr<pf::View>> subviews;
        for (double w : c.subviewWidths) {
            auto v = pf::View::make();
            container->addSubview(v);
            // Without this the frame would be turned into constraints of its own, which would
            // conflict with the explicit width, height and top below.
            ASSERT_TRUE(v->setTranslatesAutoresizingMaskIntoConstraints(false));
            ASSERT_TRUE(v->widthAnchor().constraintEqualToConstant(w)->setActive(true));
            ASSERT_TRUE(v->heightAnchor().constraintEqualToConstant(20)->setActive(true));
            ASSERT_TRUE(v->topAnchor().constraintEqualTo(container->topAnchor(), 7)->setActive(true));
            subviews.push_back(v);
        }
        qv_equallySpaceSubviews(*container);
        container->layoutIfNeeded();

        const std::size_t n = subviews.size();
        // Spacing adds n + 1 spacer views after the n existing ones, so spacer i is found at index
        // n + i.
        ASSERT_EQ(container->subviews().size(), 2 * n + 1);
        double sum = 0;
        for (double w : c.subviewWidths) sum += w;
        const double gap = (c.width - sum) / static_cast<double>(n + 1);
        for (std::size_t i = 0; i <= n; ++i) {
            const pf::Rect spacer = container->subviews()[n + i]->frame();
            EXPECT_NEAR(spacer.width(), gap, 1e-6);
            EXPECT_NEAR(spacer.height(), 0, 1e-6);
            EXPECT_NEAR(spacer.minY(), 0, 1e-6);
            // The outer gaps are measured from the container's edges and the inner ones between
            // neighbouring subviews. Checking them as well as the spacers proves that the spacers
            // really push the subviews apart.
            const double left = i == 0 ? 0 : subviews[i - 1]->frame().maxX();
            const double right = i == n ? c.width : subviews[i]->frame().minX();
            EXPECT_NEAR(right - left, gap, 1e-6);
        }
        for (std::size_t i = 0; i < n; ++i) {  // the subviews keep their own sizes and tops
            EXPECT_NEAR(subviews[i]->frame().width(), c.subviewWidths[i], 1e-6);
            EXPECT_NEAR(subviews[i]->frame().minY(), 7, 1e-6);
        }
    }
}

TEST(QVViewUtilitiesTest, CenteringVerticallyStacksImageOverTitle) {
    auto button = pf::Button::make(pf::ButtonType::Custom, pf::Rect::make(0, 0, 200, 120));
    button->setImage(*pf::Image::withMat(cv::Mat(12, 30, CV_8UC4, cv::Scalar(1, 2, 3, 255)), 1),
                     pf::ControlStateNormal);
    button->setTitle("Share", pf::ControlStateNormal);
    // The helper works from the sizes of the image and title views, so the button must be laid out
    // before it is called.
    button->layoutIfNeeded();
    const pf::Size image = button->imageView()->frame().size;
    const pf::Size title = button->titleLabel()->frame().size;
    ASSERT_EQ(image, (pf::Size{30, 12}));
    ASSERT_GT(title.width, 0);
    ASSERT_GT(title.height, 0);

    const double padding = 6;
    qv_centerVerticallyWithPadding(*button, padding);
    // The title's height depends on the font, so the expected insets are computed from the
    // measured size. With a title 20 high, for example, the total is 12 + 20 + 6 = 38, the image's
    // top inset is -26 and the title's bottom inset is -18.
    const double total = 12 + title.height + padding;
    EXPECT_EQ(button->imageEdgeInsets(), (pf::EdgeInsets{-(total - 12), 0, 0, -title.width}));
    EXPECT_EQ(button->titleEdgeInsets(), (pf::EdgeInsets{0, -30, -(total - title.height), 0}));

    // Insets take effect at the next layout, so the frames are read again only after this one. The
    // button's centre is at 100, 60.
    button->layoutIfNeeded();
    const pf::Rect i = button->imageView()->frame(), t = button->titleLabel()->frame();
    EXPECT_EQ(i.size, image);
    EXPECT_NEAR(i.midX(), 100, 1);
    EXPECT_NEAR(t.midX(), 100, 1);
    EXPECT_NEAR(t.minY() - i.maxY(), padding, 1);
    EXPECT_NEAR((i.minY() + t.maxY()) / 2, 60, 1);  // the stack is centred as a whole
}

// Each shape layer's path is moved by its own frame origin only; plain layers add nothing but
// are walked through; the order is the traversal's (a layer before its sublayers).
TEST(QVViewUtilitiesTest, ShapeUnionPlacesSubpathsSideBySide) {
    auto root = std::make_shared<pf::ShapeLayer>();
    root->setFrame(pf::Rect::make(10, 20, 100, 100));
    root->setPath(pf::Path::withRect(pf::Rect::make(0, 0, 5, 5)));
    auto plain = std::make_shared<pf::Layer>();
    plain->setFrame(pf::Rect::make(3, 3, 50, 50));
    auto nested = std::make_shared<pf::ShapeLayer>();
    // The plain parent's origin of 3, 3 must not be added: the line from 0, 0 to 4, 0 is expected
    // from 1, 2 to 5, 2.
    nested->setFrame(pf::Rect::make(1, 2, 10, 10));
    pf::Path line;
    line.moveTo({0, 0});
    line.lineTo({4, 0});
    nested->setPath(line);
    auto empty = std::make_shared<pf::ShapeLayer>();  // no path
    empty->setFrame(pf::Rect::make(7, 8, 1, 1));
    auto last = std::make_shared<pf::ShapeLayer>();
    // With the origin at -30, 40 the point 40, -20 moves to 10, 20, which is the corner of the
    // root's moved square.
    last->setFrame(pf::Rect::make(-30, 40, 10, 10));
    pf::Path overlap;  // overlaps the root's square once moved: kept as its own subpath
    overlap.moveTo({40, -20});
    overlap.lineTo({42, -17});
    overlap.closeSubpath();
    last->setPath(overlap);
    root->addSublayer(plain);
    plain->addSublayer(nested);
    root->addSublayer(empty);
    root->addSublayer(last);

    auto target = std::make_shared<pf::ShapeLayer>();
    // The target starts with a large path, so the test would notice if the union were appended to
    // it instead of replacing it.
    target->setPath(pf::Path::withRect(pf::Rect::make(0, 0, 999, 999)));
    qv_setPathToUnionOfPathsInLayerTree(*target, *root);
    ASSERT_TRUE(target->path());
    const pf::Path& path = *target->path();

    pf::Path expected = pf::Path::withRect(pf::Rect::make(10, 20, 5, 5));
    expected.moveTo({1, 2});
    expected.lineTo({5, 2});
    expected.moveTo({10, 20});
    expected.lineTo({12, 23});
    expected.closeSubpath();
    EXPECT_EQ(path, expected);
    // The rectangle's own element count is measured rather than assumed. The five others are a
    // move and a line from the nested layer, and a move, a line and a close from the last one, so
    // the nested line sits at index square + 1.
    const std::size_t square = pf::Path::withRect(pf::Rect::make(0, 0, 5, 5)).elementCount();
    ASSERT_EQ(path.elementCount(), square + 5);
    const pf::PathElement lineEnd = path.element(square + 1);
    EXPECT_EQ(lineEnd.type, pf::PathElementType::AddLineToPoint);
    EXPECT_EQ(lineEnd.points[0], (pf::Point{5, 2}));
    // The corners run from 1, 2 on the nested line to 15, 25 on the moved square, which gives 14
    // by 23.
    EXPECT_EQ(path.boundingBox(), pf::Rect::make(1, 2, 14, 23));
    EXPECT_EQ(root->path(), pf::Path::withRect(pf::Rect::make(0, 0, 5, 5)));  // the sources stay

    auto bare = std::make_shared<pf::Layer>();
    // A tree without shape layers still sets a path, an empty one, so the former path does not
    // linger and the result is not null.
    qv_setPathToUnionOfPathsInLayerTree(*target, *bare);
    ASSERT_TRUE(target->path());
    EXPECT_EQ(target->path()->elementCount(), 0u);
}

// The colour filled inside the receiver's alpha, the receiver multiplied over it, both clipped by
// that alpha; composed here with OpenCV's array arithmetic in premultiplied floats.
cv::Mat colorizeReference(const cv::Mat& rgba8, const pf::Color& color) {
    cv::Mat f;
    rgba8.convertTo(f, CV_64FC4, 1 / 255.0);
    std::vector<cv::Mat> ch;
    cv::split(f, ch);
    // The receiver's alpha serves twice below, as the coverage of its own pixels and as the clip
    // for everything drawn.
    const cv::Mat m = ch[3];
    const cv::Mat one = cv::Mat::ones(m.size(), CV_64F);
    const cv::Mat fillAlpha = m * color.alpha;  // the filled colour's coverage
    // Coverage of the receiver drawn over the fill, before clipping: the two alphas added, less
    // their product, so that the overlap is not counted twice.
    const cv::Mat drawn = m + fillAlpha - m.mul(fillAlpha);
    // Clipping mixes by the mask: the drawn result counts where the mask is 1 and the bare fill
    // where it is 0, with partial values at soft edges.
    const cv::Mat alpha = m.mul(drawn) + (one - m).mul(fillAlpha);
    const double colour[3] = {color.red, color.green, color.blue};
    std::vector<cv::Mat> out(4);
    for (int c = 0; c < 3; ++c) {
        const cv::Mat src = ch[c].mul(m);
        const cv::Mat dst = fillAlpha * colour[c];
        // Multiply in premultiplied form: the product where both layers cover, plus each layer
        // alone where the other is absent.
        const cv::Mat blended = src.mul(dst) + src.mul(one - fillAlpha) + dst.mul(one - m);
        const cv::Mat premultiplied = m.mul(blended) + (one - m).mul(dst);
        cv::Mat straight;
        // Dividing by alpha returns to straight colour. The small floor keeps fully transparent
        // pixels from dividing by zero, and they come out as 0.
        cv::divide(premultiplied, cv::max(alpha, 1e-12), straight);
        out[c] = straight;
    }
    out[3] = alpha;
    cv::Mat merged, result;
    cv::merge(out, merged);
    // The conversion rounds and saturates, so slight overshoots above 1 stay at 255.
    merged.convertTo(result, CV_8UC4, 255);
    return result;
}

TEST(QVViewUtilitiesTest, ColorizingMultipliesInsideTheShape) {
    struct Case {
        cv::Vec4b pixel;
        pf::Color color;
        cv::Vec4b expected;
    };
    // In the last row the mask is 128 / 255, about 0.502. The fill covers 0.502, both layers
    // together 0.752, and after clipping the alpha is about 0.627, or 160. Red has no fill colour,
    // so 0.126 premultiplied divided by 0.627 gives 0.2, or 51, while blue stays full.
    const Case cases[] = {
        {{255, 255, 255, 255}, pf::Color::rgba(1, 0, 0), {255, 0, 0, 255}},           // white takes the colour
        {{128, 64, 200, 255}, pf::Color::rgba(0.5, 1, 0), {64, 64, 0, 255}},          // multiplied per channel
        {{10, 20, 30, 0}, pf::Color::rgba(1, 1, 1), {0, 0, 0, 0}},                    // outside the shape
        {{255, 255, 255, 255}, pf::Color::rgba(1, 0, 0, 0.5), {255, 128, 128, 255}},  // half the backdrop
        {{255, 255, 255, 128}, pf::Color::rgba(0, 0, 1), {51, 51, 255, 160}},         // half-covered edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << cv::Mat(c.pixel).t());
        auto image =
            *pf::Image::withMat(cv::Mat(1, 1, CV_8UC4, cv::Scalar(c.pixel[0], c.pixel[1], c.pixel[2], c.pixel[3])), 1);
        auto colorized = qv_colorizeWithColor(*image, c.color);
        ASSERT_TRUE(colorized);
        EXPECT_EQ(colorized->mat().at<cv::Vec4b>(0, 0), c.expected);
    }

    // A noisy image with every level of alpha, against the reference.
    cv::Mat noisy(37, 53, CV_8UC4);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    cv::RNG rng(7);
    rng.fill(noisy, cv::RNG::UNIFORM, 0, 256);
    const pf::Color color = pf::Color::rgba(0.9, 0.35, 0.1, 0.8);
    auto colorized = qv_colorizeWithColor(**pf::Image::withMat(noisy, 3), color);
    ASSERT_TRUE(colorized);
    EXPECT_EQ(colorized->scale(), 3);
    ASSERT_EQ(colorized->mat().type(), CV_8UC4);
    ASSERT_EQ(colorized->mat().size(), noisy.size());
    cv::Mat diff;
    cv::absdiff(colorized->mat(), colorizeReference(noisy, color), diff);
    double worst = 0;
    // The channels are unfolded into one because the search for the maximum with positions needs a
    // single-channel matrix; the worst value then covers alpha as well as colour.
    cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
    // A difference of one level is allowed, since the two computations may round differently.
    EXPECT_LE(worst, 1);

    // A grey image has no alpha: all of it is inside.
    auto grey = *pf::Image::withMat(cv::Mat(2, 2, CV_8UC1, cv::Scalar(100)), 2);
    auto fromGrey = qv_colorizeWithColor(*grey, pf::Color::rgba(1, 0.5, 0));
    ASSERT_TRUE(fromGrey);
    EXPECT_EQ(fromGrey->mat().at<cv::Vec4b>(1, 1), cv::Vec4b(100, 50, 0, 255));
    EXPECT_EQ(fromGrey->scale(), 2);
}

namespace qv_view_utilities_test {

// A controller that covers a turn of the window with a snapshot, as the application's screens do.
class TurningController : public pf::ViewController {
public:
    // The base class is called first. The transform is recorded even when it is the identity, so
    // the tests can tell a size change without a turn from no call at all; only a real turn gets a
    // snapshot.
    void viewWillTransitionToSize(pf::Size size,
                                  const std::shared_ptr<pf::TransitionCoordinator>& coordinator) override {
        ViewController::viewWillTransitionToSize(size, coordinator);
        transforms.push_back(coordinator->targetTransform());
        if (!coordinator->targetTransform().isIdentity())
            qv_animateRotationByShowingStaticSnapshotWithTransitionCoordinator(*this, coordinator);
    }
    std::vector<pf::AffineTransform> transforms;
};

std::shared_ptr<pf::Screen> screenOfSize(pf::Size size) {
    // Starts from the default phone and changes the size alone, so the screens in a test differ in
    // nothing else.
    pf::DeviceProfile profile = pf::DeviceProfile::phoneDefault();
    profile.screenSize = size;
    return pf::Screen::withProfile(std::make_shared<pf::DeviceProfile>(profile));
}

bool logged(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

class RotationSnapshotTest : public qvtest::UITest {
protected:
    void SetUp() override {
        // The portrait size is set before the controller becomes the root, so this change is not
        // recorded in its transforms and the tests can count turns from zero.
        window->setScreen(screenOfSize({375, 667}));
        window->makeKeyAndVisible();
        controller->view()->setBackgroundColor(pf::Color::rgba(1, 0, 0));
        marker->setBackgroundColor(pf::Color::rgba(0, 1, 0));
        controller->view()->addSubview(marker);
        window->setRootViewController(controller);
        window->layoutIfNeeded();
        runLoop();
    }
    // What the window holds besides the controller's view.
    std::vector<std::shared_ptr<pf::View>> extras() const {
        std::vector<std::shared_ptr<pf::View>> out;
        // The controller's view is left out by identity, so what remains during a turn is the
        // snapshot.
        for (const auto& v : window->subviews())
            if (v != controller->view()) out.push_back(v);
        return out;
    }

    std::shared_ptr<pf::Window> window = pf::Window::make();
    std::shared_ptr<TurningController> controller = std::make_shared<TurningController>();
    std::shared_ptr<pf::View> marker = pf::View::make(pf::Rect::make(0, 0, 50, 80));
};

TEST_F(RotationSnapshotTest, ATurnOfTheWindowIsCoveredByAStillSnapshotThatFadesAtTheEnd) {
    auto& log = CapturingLogTarget::shared();
    // The whole transition runs inside this call: the snapshot is already up when it returns, and
    // the log shows the rotation as ended while the fade is still to come.
    window->setScreen(screenOfSize({667, 375}));
    ASSERT_EQ(controller->transforms.size(), 1u);
    EXPECT_TRUE(controller->transforms[0] == pf::AffineTransform::makeRotation(-M_PI / 2)) << "to landscape";
    auto shown = extras();
    ASSERT_EQ(shown.size(), 1u) << "the snapshot lies over the content";
    const auto snapshot = shown[0];
    EXPECT_EQ(window->subviews().back(), snapshot);
    // It keeps the portrait picture upright on the turned screen: a quarter turn back, centred.
    const pf::AffineTransform t = snapshot->transform();
    const pf::AffineTransform back = pf::AffineTransform::makeRotation(M_PI / 2);
    EXPECT_NEAR(t.a, back.a, 1e-12);
    EXPECT_NEAR(t.b, back.b, 1e-12);
    EXPECT_NEAR(t.c, back.c, 1e-12);
    EXPECT_NEAR(t.d, back.d, 1e-12);
    // The bounds keep the portrait size and the transform does the turning, so the frame comes out
    // as 667 by 375. The centre is that of the new screen, 667 / 2 and 375 / 2.
    EXPECT_EQ(snapshot->bounds().size, (pf::Size{375, 667}));
    EXPECT_EQ(snapshot->center(), (pf::Point{333.5, 187.5}));
    EXPECT_NEAR(snapshot->frame().width(), 667, 1e-9);
    EXPECT_NEAR(snapshot->frame().height(), 375, 1e-9);
    // A still picture of the view as it was: the marker's green in its corner, red elsewhere.
    const auto& picture = snapshot->layer()->contents();
    ASSERT_NE(picture, nullptr);
    const double scale = window->screen()->scale();
    // The picture is sized in pixels, points times the screen's scale, and in the old portrait
    // shape.
    ASSERT_EQ(picture->pixelWidth(), int(std::lround(375 * scale)));
    ASSERT_EQ(picture->pixelHeight(), int(std::lround(667 * scale)));
    // Row 40 and column 25, in points, lie in the middle of the marker, which is 50 wide and 80
    // high; row 300 and column 200 lie well outside it.
    EXPECT_EQ(picture->mat().at<cv::Vec4b>(int(40 * scale), int(25 * scale)), cv::Vec4b(0, 255, 0, 255));
    EXPECT_EQ(picture->mat().at<cv::Vec4b>(int(300 * scale), int(200 * scale)), cv::Vec4b(255, 0, 0, 255));
    // Recolouring the live marker must not reach the picture, which shows that the snapshot holds
    // pixels and not a view onto the hierarchy.
    marker->setBackgroundColor(pf::Color::rgba(0, 0, 1));
    EXPECT_EQ(picture->mat().at<cv::Vec4b>(int(40 * scale), int(25 * scale)), cv::Vec4b(0, 255, 0, 255))
        << "the picture stays still";

    const auto lines = log.lines();
    const std::string name = controller->className();
    EXPECT_TRUE(logged(lines, "Rotation animation will begin for " + name));
    EXPECT_TRUE(logged(lines, "Rotation animation did end for " + name)) << "the window's change is immediate";
    EXPECT_FALSE(logged(lines, "Post-rotation animation did end"));
    // The fade: half-way, then gone.
    advance(0.125);
    ASSERT_EQ(extras().size(), 1u);
    // The value in flight is read from the presentation layer, as the model layer does not follow
    // a running animation. The limits are wide, so the check does not depend on the exact timing
    // curve.
    const double alpha = snapshot->layer()->presentationLayer()->opacity();
    EXPECT_GT(alpha, 0.2);
    EXPECT_LT(alpha, 0.8);
    advance(0.2);
    EXPECT_TRUE(extras().empty());
    EXPECT_EQ(snapshot->superview(), nullptr);
    EXPECT_TRUE(logged(log.lines(), "Post-rotation animation did end for " + name));

    // Back to portrait: the other quarter turn; a change of size that is no turn has none.
    window->setScreen(screenOfSize({375, 667}));
    ASSERT_EQ(controller->transforms.size(), 2u);
    EXPECT_TRUE(controller->transforms[1] == pf::AffineTransform::makeRotation(M_PI / 2));
    advance(0.5);
    EXPECT_TRUE(extras().empty());
    // Portrait to a larger portrait is a resize without a turn: the controller is still told, with
    // the identity, and puts up no snapshot.
    window->setScreen(screenOfSize({414, 736}));
    ASSERT_EQ(controller->transforms.size(), 3u);
    EXPECT_TRUE(controller->transforms[2].isIdentity());
    EXPECT_TRUE(extras().empty());
}

// The snapshot leaves on every path: a transition that ended before, one whose coordinator goes
// without ending it, and a cancelled one.
TEST_F(RotationSnapshotTest, TheSnapshotLeavesHoweverTheTransitionEnds) {
    // A container of its own lets the test count snapshots without the window's other subviews
    // getting in the way.
    auto container = pf::View::make(pf::Rect::make(0, 0, 667, 375));
    window->addSubview(container);
    // Makes a fresh coordinator for each case, since each one is ended, dropped or cancelled. The
    // controller is both source and target because a rotation changes its size, not what is shown.
    auto coordinatorFor = [&] {
        pf::TransitionContext::Parts parts;
        parts.container = container;
        parts.from = parts.to = controller;
        parts.animated = false;
        auto coordinator =
            std::make_shared<pf::TransitionCoordinator>(std::make_shared<pf::TransitionContext>(parts, nullptr), 0);
        coordinator->setTargetTransform(pf::AffineTransform::makeRotation(-M_PI / 2));
        return coordinator;
    };
    auto ended = coordinatorFor();
    // Ended before the helper sees it, so no later end can clean up; the helper must leave no
    // snapshot in the container.
    ended->transitionDidEnd();
    qv_animateRotationByShowingStaticSnapshotWithTransitionCoordinator(*controller, ended);
    EXPECT_TRUE(container->subviews().empty()) << "an ended transition";

    auto dropped = coordinatorFor();
    qv_animateRotationByShowingStaticSnapshotWithTransitionCoordinator(*controller, dropped);
    EXPECT_EQ(container->subviews().size(), 1u);
    // Drops the test's reference without an end. The snapshot can leave only if the helper does
    // not keep the coordinator alive itself, so capturing it strongly in its own callbacks would
    // break this case.
    dropped.reset();
    EXPECT_TRUE(container->subviews().empty()) << "a coordinator gone without an end";

    auto cancelled = coordinatorFor();
    qv_animateRotationByShowingStaticSnapshotWithTransitionCoordinator(*controller, cancelled);
    // The transition is marked as not completed before it is started and ended. The snapshot then
    // leaves by the usual fade: it is still there right after the end and gone once time has
    // advanced.
    cancelled->context()->completeTransition(false);
    cancelled->startAnimations();
    cancelled->transitionDidEnd();
    EXPECT_EQ(container->subviews().size(), 1u) << "fading";
    advance(0.5);
    EXPECT_TRUE(container->subviews().empty()) << "a cancelled transition";

    EXPECT_THROW(qv_animateRotationByShowingStaticSnapshotWithTransitionCoordinator(*controller, nullptr),
                 MVInvalidArgumentException);
}

}  // namespace qv_view_utilities_test

}  // namespace
