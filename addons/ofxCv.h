#pragma once
#include "ofRectangle.h"
#include "ofVectorMath.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <limits>
#include <vector>

class ofImage;

namespace ofxCv {

// Dense optical flow (Farneback) between consecutive pictures of the same size.
class FlowFarneback {
  public:
    // A 3-channel picture is read as red, green, blue; 1 channel as grey. The first picture, and a
    // picture of another size than the one before, give no new field: the old one remains.
    void calcOpticalFlow(cv::Mat next);

    // (0, 0) while no field exists.
    ofVec2f getAverageFlow();
    // The region is truncated to whole field pixels and their vectors summed; the sum is divided
    // by the region's area as passed (undivided when that is 0). Pixels outside the field are
    // never read.
    ofVec2f getAverageFlowInRegion(const ofRectangle& region);
    ofVec2f getTotalFlow();

    bool hasFlow() const { return !flow.empty(); }
    // The field: one (x, y) float displacement per pixel of the flow picture.
    cv::Mat& getFlow() { return flow; }

  private:
    ofVec2f sumOver(int x, int y, int width, int height) const;

    cv::Mat previous, current, flow;
};

// External contours of a thresholded picture, kept when their area lies within the limits.
class ContourFinder {
  public:
    // The limits are given as the radius of a circle of that area.
    void setMinAreaRadius(float radius);
    void setMaxAreaRadius(float radius);
    // Inverted, pixels at or below the threshold are the foreground instead of those above it.
    void setInvert(bool invert);
    void setThreshold(float threshold);

    // Works on its own binarised copy; a 3-channel picture (red, green, blue) is made grey first.
    void findContours(cv::Mat img);

    std::size_t size() const { return contours.size(); }
    // Empty for an index without a contour.
    std::vector<cv::Point> getConvexHull(unsigned int i) const;
    const std::vector<std::vector<cv::Point>>& getContours() const { return contours; }

  private:
    float minArea = 0;
    float maxArea = std::numeric_limits<float>::infinity();
    bool inverted = false;
    float thresholdValue = 128;
    cv::Mat grey, binary;
    std::vector<std::vector<cv::Point>> found, contours;
};

// 1 channel is drawn as grey, 3 as red, green, blue, 4 as red, green, blue, alpha; an empty
// matrix draws nothing. Uploads through one reusable texture on every call.
void drawMat(const cv::Mat& mat, float x, float y);
void drawMat(const cv::Mat& mat, float x, float y, float w, float h);

// The image refers to the matrix's pixels (no copy), so the matrix must outlive the image's use
// of them. The image is reallocated only when width, height or type change.
void toOf(cv::Mat mat, ofImage& image);

// dst = |a - b|. Where b or dst differ from a in size or type they are re-created at a's; b's
// content is then undefined (it is not a picture of anything) until b is written again.
void absdiff(cv::Mat& a, cv::Mat& b, cv::Mat& dst);

} // namespace ofxCv
