// A window with a few views: a card with rounded corners and a shadow, a label, a star drawn by a
// shape layer, an image and a button that springs the card about. On a desktop (an X11 display)
// it opens an SDL2 window and runs until the window is closed; the mouse is a finger.
//
//   ui_example                      run on the desktop
//   ui_example --seconds 3          close by itself after three seconds
//   ui_example --screenshot out.png draw the window once (also headless) and write it out
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "platform/graphics/GLDisplay.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/widgets/Button.h"
#include "platform/ui/widgets/ImageView.h"
#include "platform/ui/widgets/Label.h"
#include "platform/ui/render/ShapeLayer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"

using namespace pf;

namespace {

// Both ramps multiply before dividing in whole numbers, so they climb smoothly from 0 and stop
// just short of 255: with a width of 220 the last column gets 255 * 219 / 220 = 253. Dividing
// first would give 0 everywhere.
std::shared_ptr<Image> gradientImage(int width, int height) {
    cv::Mat pixels(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.at<cv::Vec4b>(y, x) =
                cv::Vec4b(std::uint8_t(255 * x / width), std::uint8_t(90), std::uint8_t(255 * y / height), 255);
    return Image::withMat(pixels, 2).value();
}

// Ten corners, 36 degrees apart, alternate between the two radii, starting straight above the
// centre because y grows downwards. For centre (75, 130) and radii 50 and 22, corner 0 is (75, 80)
// and corner 5, opposite it, is (75, 152). Closing the subpath gives the first corner a proper
// line join when stroked.
Path starPath(Point centre, double outer, double inner) {
    Path star;
    for (int i = 0; i < 10; ++i) {
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? inner : outer;
        const Point p{centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)};
        i == 0 ? star.moveTo(p) : star.lineTo(p);
    }
    star.closeSubpath();
    return star;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    std::string screenshot;
    // A flag given last, without its value, is skipped like an unknown argument. Text that is not
    // a number reads as 0 seconds, which means no time limit.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc)
            screenshot = argv[++i];
    }
    RunLoop::declareMainThread();

    auto window = Window::make();
    auto root = View::make(window->bounds());
    root->setBackgroundColor(Color::rgba(0.125, 0.125, 0.137));
    window->setRootView(root);

    auto card = View::make(Rect::make(40, 120, 295, 220));
    card->setBackgroundColor(Color::rgba(0.95, 0.95, 0.97));
    card->layer()->setCornerRadius(18);
    card->layer()->setShadowOpacity(0.5);
    card->layer()->setShadowRadius(12);
    card->layer()->setShadowOffset({0, 6});
    root->addSubview(card);

    auto title = Label::make(Rect::make(20, 16, 255, 30));
    title->setText("Quarvel");
    title->setFont(Font::withName("Lato Light", 26));
    title->setTextAlignment(TextAlignment::Center);
    card->addSubview(title);

    auto star = ShapeLayer::make();
    // The path is in the card's coordinates. The star stays within 50 of x = 75, so it ends left
    // of the picture, which starts at 160.
    star->setPath(starPath({75, 130}, 50, 22));
    star->setFillColor(Color::rgba(1, 0.75, 0.1));
    star->setStrokeColor(Color::rgba(0.6, 0.35, 0));
    star->setLineWidth(3);
    star->setLineJoin(LineJoin::Round);
    card->layer()->addSublayer(star);

    auto picture = ImageView::make(gradientImage(220, 200));
    picture->setFrame(Rect::make(160, 70, 110, 110));
    // Filling the square frame scales the 220 by 200 image to 121 by 110, so its sides spill over
    // by 5.5 each; clipping cuts them off.
    picture->setContentMode(ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    picture->layer()->setCornerRadius(10);
    card->addSubview(picture);

    auto button = Button::make(ButtonType::Custom, Rect::make(87, 420, 200, 50));
    button->setBackgroundColor(Color::rgba(0.46, 0.46, 1));
    button->layer()->setCornerRadius(25);
    button->setTitle("Spring", ControlStateNormal);
    button->setTitle("Release", ControlStateHighlighted);
    root->addSubview(button);
    // The action captures this and the card by reference, which holds because the run loop that
    // delivers taps runs inside main.
    bool moved = false;
    button->addAction(
        [&](Control&, Event*) {
            // Flipped before the animation starts, since the block below reads the new value to
            // choose its target.
            moved = !moved;
            View::animateWithDuration(
                0.8, 0, 0.45, 0, ViewAnimationOptionNone,
                [&] {
                    card->setTransform(moved ? AffineTransform::makeRotation(0.12).scaledBy(0.9, 0.9)
                                             : AffineTransform::identity());
                    // The resting centre is that of the card's first frame: 40 + 295 / 2 = 187.5
                    // and 120 + 220 / 2 = 230.
                    card->setCenter({187.5, moved ? 300.0 : 230.0});
                },
                {});
        },
        ControlEventTouchUpInside);

    window->makeKeyAndVisible();

    // This path returns before the run loop starts, so a time limit has no effect on it.
    if (!screenshot.empty()) {
        auto image = window->renderImage();
        if (!image) {
            std::fprintf(stderr, "ui_example: %s\n", image.error().debugDescription().c_str());
            return 1;
        }
        cv::Mat bgra;
        // OpenCV writes files from blue-first pixels; without the swap red and blue would trade
        // places.
        cv::cvtColor((*image)->mat(), bgra, cv::COLOR_RGBA2BGRA);
        return cv::imwrite(screenshot, bgra) ? 0 : 1;
    }
    // Having no desktop counts as a normal end, with status 0, unlike a failed screenshot.
    if (!window->isOnDesktop()) {
        const auto display = GLDisplay::shared();
        std::fprintf(stderr, "ui_example: no display to open a window on (%s)\n",
                     display ? (*display)->windowSystemFailure().c_str() : display.error().description().c_str());
        return 0;
    }
    std::shared_ptr<Timer> closer;
    // Fires once; stopping the loop lets run return and main finish.
    if (seconds > 0) closer = Timer::scheduled(seconds, false, [](Timer&) { RunLoop::main()->stop(); });
    RunLoop::main()->run();
    return 0;
}
