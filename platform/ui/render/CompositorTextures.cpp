/*
 * Turns images into premultiplied RGBA pixels within GL's size limit, uploads them into textures
 * and deletes those textures. A texture name of 0 means no texture, so uploading knows when to
 * make one and deleting knows when to do nothing. The GL calls act on the current context, which
 * the caller must have set.
 */
#include "platform/ui/render/CompositorTextures.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace pf::compositing {

void deleteTexture(GLuint& t) {
    if (t) glDeleteTextures(1, &t);
    t = 0;
}

void release(CacheEntry& e) {
    deleteTexture(e.below.texture);
    deleteTexture(e.border.texture);
    deleteTexture(e.clip.texture);
}

cv::Mat premultipliedPixels(const Image& image, int maxSide) {
    cv::Mat upright = image.uprightMat();
    cv::Mat rgba;
    if (upright.channels() == 1) {
        // Grey images are opaque.
        const int from[] = {0, 0, 0, 1, 0, 2};
        rgba.create(upright.size(), CV_8UC4);
        rgba.setTo(cv::Scalar::all(255));
        cv::mixChannels(&upright, 1, &rgba, 1, from, 3);
    } else {
        rgba = upright.clone();
        for (int y = 0; y < rgba.rows; ++y) {
            auto* p = rgba.ptr<std::uint8_t>(y);
            for (int x = 0; x < rgba.cols; ++x, p += 4) {
                const unsigned a = p[3];
                if (a == 255) continue;
                // Adding 127 rounds to nearest: 100 at alpha 129 gives 13027 / 255 = 51, where
                // plain division would give 50.
                for (int c = 0; c < 3; ++c) p[c] = std::uint8_t((p[c] * a + 127) / 255);
            }
        }
    }
    // Shrinking after premultiplying keeps transparent pixels' colours out of the averages. The
    // lower clamp keeps thin images: 8000 x 1 with a limit of 4000 would otherwise truncate to no
    // rows.
    if (rgba.cols > maxSide || rgba.rows > maxSide) {
        const double f = double(maxSide) / std::max(rgba.cols, rgba.rows);
        cv::Mat smaller;
        cv::resize(rgba, smaller,
                   cv::Size(std::clamp(int(rgba.cols * f), 1, maxSide), std::clamp(int(rgba.rows * f), 1, maxSide)), 0,
                   0, cv::INTER_AREA);
        rgba = smaller;
    }
    return rgba;
}

void upload(GLuint& texture, int& width, int& height, const cv::Mat& source) {
    // GL reads rows without gaps.
    const cv::Mat pixels = source.isContinuous() ? source : source.clone();
    const bool fresh = texture == 0;
    if (fresh) glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (fresh || width != pixels.cols || height != pixels.rows) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pixels.cols, pixels.rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data);
        // GL's default minifying filter needs mipmaps; without this the texture would be
        // incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, pixels.cols, pixels.rows, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data);
    }
    width = pixels.cols;
    height = pixels.rows;
}

bool mipmapIfMinified(ImageTexture& t, double texelsPerPixel) {
    if (t.mipmapped || !(texelsPerPixel > 1.5)) return false;
    // Set before the attempt, so a failure is not tried again in later frames.
    t.mipmapped = true;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // Old errors are drained so that the check below speaks only of the mipmaps.
    while (glGetError() != GL_NO_ERROR) {
    }
    glGenerateMipmap(GL_TEXTURE_2D);
    if (glGetError() == GL_NO_ERROR) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    return true;
}

}  // namespace pf::compositing
