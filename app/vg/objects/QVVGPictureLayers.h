#pragma once

#include <glm/mat3x3.hpp>

namespace pf {
class Layer;
}

// Pictures in vector objects (the emoji of a text): plain layers whose contents image is stretched
// over their frame, under shape layers whose paths the object maps through its quad.
//
// A picture follows its quad as the paths do. Through a matrix that only scales and moves, the
// copy keeps the image and takes the mapped frame. Through any other (a turn, a slant, a
// perspective) the image is resampled, bilinearly and in premultiplied colour, onto the pixel
// grid of the box its mapped corners span in the target's coordinates (one unit a pixel), at most
// 2048 pixels along a side; the copy's frame is that box. A picture whose corners the matrix
// sends behind the viewer (or to no finite point) is copied without an image.
//
// The copy also takes the source's opacity; its frame and contents are all it shows.
void qvCopyPictureLayerThroughMatrix(const pf::Layer& from, pf::Layer& to, const glm::mat3& transform);
