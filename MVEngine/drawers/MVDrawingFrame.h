#pragma once

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <opencv2/core/types.hpp>

// The orthographic projection of the drawing frame: framebuffer pixels onto clip space, y from
// row 0 upwards off screen, and flipped on screen, where row 0 is the top of the picture. Every
// drawer and shape turns its front-face winding with the same flag.
inline glm::mat4 MVDrawingFrameProjection(cv::Size2d framebufferSize, bool renderingToScreen) {
    const auto w = static_cast<float>(framebufferSize.width), h = static_cast<float>(framebufferSize.height);
    return renderingToScreen ? glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f) : glm::ortho(0.0f, w, 0.0f, h, -1.0f, 1.0f);
}
