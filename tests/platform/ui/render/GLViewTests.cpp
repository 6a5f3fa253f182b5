/*
 * Checks that a view drawing its own content with GL is displayed in the frame after a request,
 * once however many requests came before it, and that the pixels end up in the window's image. The
 * view clears its layer's drawable to one colour through a temporary framebuffer and presents it.
 * The test requests a display, advances time by a frame, then compares the display count and
 * single pixels.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/graphics/GLContext.h"
#include "platform/ui/render/Compositor.h"
#include "platform/ui/render/GLLayer.h"
#include "platform/ui/views/View.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {

using pf::Color;
using pf::Rect;

// A view whose content is drawn with GL, as the canvas draws its frames: it displays its layer
// itself in the frame's display pass, drawing into the layer's drawable through a framebuffer of
// its own context.
class GLBackedView : public pf::View {
public:
    GLBackedView(const Rect& frame, std::shared_ptr<pf::GLContext> context)
        : View(frame, pf::GLLayer::make()), context_(std::move(context)) {
        setOpaque(true);
    }
    // The unchecked cast holds because the constructor always passes a GLLayer to the base class.
    pf::GLLayer& glLayer() const { return static_cast<pf::GLLayer&>(*layer()); }

    bool displayLayer(pf::Layer&) override {
        ++displays;
        auto previous = pf::GLContext::currentContext();
        if (!pf::GLContext::setCurrentContext(context_)) return false;
        const int w = int(std::floor(bounds().width() * contentScaleFactor()));
        const int h = int(std::floor(bounds().height() * contentScaleFactor()));
        // The drawable is sized in pixels, so it is allocated on the first display and again only
        // when bounds or scale change: 100 by 50 points at scale 2 need 200 by 100.
        if (glLayer().drawableWidth() != w || glLayer().drawableHeight() != h) {
            if (!glLayer().allocateDrawable(w, h)) return false;
        }
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // The texture is looked up after the allocation above, so the clear lands in the drawable
        // that is presented.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, glLayer().drawableTexture(), 0);
        glViewport(0, 0, w, h);
        glClearColor(float(color.red), float(color.green), float(color.blue), 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        const bool presented = glLayer().presentDrawable().ok();
        // Puts back the context that was current on entry, so that the code running the frame goes
        // on with its own.
        EXPECT_TRUE(pf::GLContext::setCurrentContext(previous).ok());
        return presented;
    }

    Color color = Color::rgba(1, 0, 0);
    int displays = 0;

private:
    std::shared_ptr<pf::GLContext> context_;
};

class GLViewTest : public qvtest::UITest {};

TEST_F(GLViewTest, GLContentIsDisplayedOncePerFrameAndComposited) {
    auto group = pf::Compositor::sharegroup();
    ASSERT_TRUE(group.ok());
    // Textures are visible across contexts of one sharegroup, which lets the compositor sample
    // what the view draws in its own context.
    auto context = pf::GLContext::withAPI(pf::GLRenderingAPI::OpenGLES3, *group);
    ASSERT_TRUE(context.ok());
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto view = std::make_shared<GLBackedView>(Rect::make(20, 40, 100, 50), *context);
    window->addSubview(view);
    EXPECT_FALSE(view->glLayer().drawsContent()) << "nothing for Cairo to draw";
    view->setNeedsDisplay();
    view->setNeedsDisplay();
    EXPECT_EQ(view->displays, 0) << "displayed in the next frame, not at once";
    advance(1.0 / 60);
    EXPECT_EQ(view->displays, 1);
    EXPECT_EQ(view->glLayer().drawableWidth(), 200);  // the screen's two pixels per point
    auto shot = window->renderImage();
    ASSERT_TRUE(shot.ok());
    // Image coordinates are pixels: the view covers x 40 to 239 and y 80 to 179, so (60, 100) lies
    // inside it and (30, 60) outside.
    EXPECT_EQ(qvtest::pixel(**shot, 60, 100), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(qvtest::pixel(**shot, 30, 60), cv::Vec4b(0, 0, 0, 255));

    view->color = Color::rgba(0, 1, 0);
    view->setNeedsDisplay();
    advance(1.0 / 60);
    EXPECT_EQ(view->displays, 2);
    shot = window->renderImage();
    EXPECT_EQ(qvtest::pixel(**shot, 200, 150), cv::Vec4b(0, 255, 0, 255));
    advance(1.0 / 60);
    EXPECT_EQ(view->displays, 2) << "no display without a request";
}

}  // namespace
