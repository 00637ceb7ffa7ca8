#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// A colour picture drawn at four times its final size and averaged down at the end, which gives
// OpenCV's plain (and exactly repeatable) drawing smooth edges. Coordinates and lengths are in
// final pixels; opacity blends the stroke or fill over what is already there.
class Canvas {
  public:
    Canvas(int width, int height, const cv::Scalar& colour);

    int width() const { return width_; }
    int height() const { return height_; }

    void verticalGradient(const cv::Scalar& top, const cv::Scalar& bottom);
    void fillRect(const cv::Rect2d& rect, const cv::Scalar& colour, double opacity = 1.0);
    void fillCircle(cv::Point2d centre, double radius, const cv::Scalar& colour, double opacity = 1.0);
    void fillEllipse(cv::Point2d centre, cv::Size2d halfAxes, const cv::Scalar& colour, double opacity = 1.0);
    void strokeCircle(cv::Point2d centre, double radius, double thickness, const cv::Scalar& colour,
                      double opacity = 1.0);
    void strokeArc(cv::Point2d centre, cv::Size2d halfAxes, double fromDegrees, double toDegrees,
                   double thickness, const cv::Scalar& colour);
    void fillPolygon(const std::vector<cv::Point2d>& corners, const cv::Scalar& colour, double opacity = 1.0);
    void strokePolyline(const std::vector<cv::Point2d>& points, double thickness, const cv::Scalar& colour,
                        double opacity = 1.0);
    void centredText(const std::string& text, cv::Point2d centre, double capitalHeight, double thickness,
                     const cv::Scalar& colour);

    // Copies the left half onto the right half, mirrored.
    void mirrorLeftToRight();
    // Copies the top half onto the bottom half, mirrored.
    void mirrorTopToBottom();

    cv::Mat finished() const;

  private:
    static constexpr int factor = 4;

    cv::Point fine(cv::Point2d p) const;
    int fine(double length) const;
    // Draws into a copy of the region that bounds the drawing and blends that back.
    template <class Draw> void blend(double opacity, const cv::Rect2d& bounds, Draw draw);

    int width_;
    int height_;
    cv::Mat pixels_;
};
