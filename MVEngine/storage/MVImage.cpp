#include "MVEngine/storage/MVImage.h"

#include "MVKit/MVAssert.h"

std::shared_ptr<MVImage> MVImage::imageWithMat(const cv::Mat& mat, bool copy) {
    auto image = std::make_shared<MVImage>();
    if (copy)
        mat.copyTo(image->mat_);
    else
        image->mat_ = mat;
    image->size_ = cv::Size2d(mat.cols, mat.rows);
    return image;
}

MVImageDepth MVImage::depth() const {
    switch (mat_.channels()) {
        case 1:
            return MVImageDepthGray;
        case 4:
            return MVImageDepthRGBA;
        default:
            MVAssert(false, "Invalid number of image channels: %d", mat_.channels());
    }
}
