/*
 * Implements the supersampled canvas: every drawing call turns final-pixel coordinates and lengths
 * into the four-times grid with fine, draws with OpenCV into pixels_, and finished averages the
 * grid back down. Translucent shapes go through blend, which draws on a copy of only the affected
 * region and mixes it back, while opaque ones draw straight onto pixels_. strokeArc and
 * centredText skip blend and always draw opaque. The mirror calls copy pixels already drawn, so
 * they must come after whatever they should reflect.
 */
#include "Canvas.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

// The grid is height × 4 rows by width × 4 columns of 8-bit BGR, filled with the given colour.
Canvas::Canvas(int width, int height, const cv::Scalar& colour)
    : width_(width), height_(height), pixels_(height * factor, width * factor, CV_8UC3, colour) {}

// Rounds to the nearest fine pixel: 10.3 becomes 41.2, then 41.
cv::Point Canvas::fine(cv::Point2d p) const {
    return {static_cast<int>(std::lround(p.x * factor)), static_cast<int>(std::lround(p.y * factor))};
}

// At least one fine pixel, so a very thin stroke still draws and a tiny radius is not zero.
int Canvas::fine(double length) const {
    return std::max(1, static_cast<int>(std::lround(length * factor)));
}

// Opacity 1 or more draws directly with no offset. Otherwise the bounds, in fine pixels, are grown
// by 2 on each side to absorb rounding and clipped to the canvas; an empty region means nothing is
// visible.
template <class Draw> void Canvas::blend(double opacity, const cv::Rect2d& bounds, Draw draw) {
    if (opacity >= 1.0) {
        draw(pixels_, cv::Point(0, 0));
        return;
    }
    const cv::Rect region =
        cv::Rect(fine(bounds.tl()) - cv::Point(2, 2), fine(bounds.br()) + cv::Point(2, 2)) &
        cv::Rect(0, 0, pixels_.cols, pixels_.rows);
    if (region.empty())
        return;
    cv::Mat under = pixels_(region);
    // The layer starts as a copy of what is there, so outside the shape it equals under and the
    // weighted sum leaves those pixels unchanged; under is a view into pixels_, so the blend
    // writes onto the canvas. At opacity 0.25, drawing 0 over 200 gives 0.25 × 0 + 0.75 × 200 =
    // 150.
    cv::Mat layer = under.clone();
    draw(layer, region.tl());
    cv::addWeighted(layer, opacity, under, 1.0 - opacity, 0.0, under);
}

namespace {

cv::Rect2d around(cv::Point2d centre, double halfWidth, double halfHeight) {
    return {centre.x - halfWidth, centre.y - halfHeight, 2 * halfWidth, 2 * halfHeight};
}

// Bounding box of the points, widened by margin on every side; points must not be empty, since
// front() is read.
cv::Rect2d around(const std::vector<cv::Point2d>& points, double margin) {
    cv::Point2d low = points.front();
    cv::Point2d high = points.front();
    for (const cv::Point2d& point : points) {
        low = {std::min(low.x, point.x), std::min(low.y, point.y)};
        high = {std::max(high.x, point.x), std::max(high.y, point.y)};
    }
    return {low.x - margin, low.y - margin, high.x - low.x + 2 * margin, high.y - low.y + 2 * margin};
}

} // namespace

void Canvas::verticalGradient(const cv::Scalar& top, const cv::Scalar& bottom) {
    for (int y = 0; y < pixels_.rows; ++y) {
        // Each fine row takes the colour at its centre, so t runs from 0.5/rows to (rows -
        // 0.5)/rows and never quite reaches either end colour.
        const double t = (y + 0.5) / pixels_.rows;
        const cv::Scalar colour = top + (bottom - top) * t;
        pixels_.row(y).setTo(colour);
    }
}

void Canvas::fillRect(const cv::Rect2d& rect, const cv::Scalar& colour, double opacity) {
    blend(opacity, rect, [&](cv::Mat& into, cv::Point origin) {
        // cv::rectangle includes its second corner, hence the minus one: {0, 0, 10, 5} covers fine
        // (0, 0) to (39, 19), exactly 40 × 20.
        cv::rectangle(into, fine(rect.tl()) - origin, fine(rect.br()) - origin - cv::Point(1, 1), colour,
                      cv::FILLED);
    });
}

void Canvas::fillCircle(cv::Point2d centre, double radius, const cv::Scalar& colour, double opacity) {
    blend(opacity, around(centre, radius, radius), [&](cv::Mat& into, cv::Point origin) {
        cv::circle(into, fine(centre) - origin, fine(radius), colour, cv::FILLED);
    });
}

void Canvas::fillEllipse(cv::Point2d centre, cv::Size2d halfAxes, const cv::Scalar& colour, double opacity) {
    blend(opacity, around(centre, halfAxes.width, halfAxes.height), [&](cv::Mat& into, cv::Point origin) {
        cv::ellipse(into, fine(centre) - origin, {fine(halfAxes.width), fine(halfAxes.height)}, 0, 0, 360,
                    colour, cv::FILLED);
    });
}

void Canvas::strokeCircle(cv::Point2d centre, double radius, double thickness, const cv::Scalar& colour,
                          double opacity) {
    const double reach = radius + thickness;
    blend(opacity, around(centre, reach, reach), [&](cv::Mat& into, cv::Point origin) {
        cv::circle(into, fine(centre) - origin, fine(radius), colour, fine(thickness));
    });
}

void Canvas::strokeArc(cv::Point2d centre, cv::Size2d halfAxes, double fromDegrees, double toDegrees,
                       double thickness, const cv::Scalar& colour) {
    // Drawn straight onto pixels_, always opaque.
    cv::ellipse(pixels_, fine(centre), {fine(halfAxes.width), fine(halfAxes.height)}, 0, fromDegrees,
                toDegrees, colour, fine(thickness));
}

void Canvas::fillPolygon(const std::vector<cv::Point2d>& corners, const cv::Scalar& colour, double opacity) {
    blend(opacity, around(corners, 0.0), [&](cv::Mat& into, cv::Point origin) {
        std::vector<cv::Point> points;
        for (const cv::Point2d& corner : corners)
            points.push_back(fine(corner) - origin);
        cv::fillPoly(into, std::vector<std::vector<cv::Point>>{points}, colour);
    });
}

void Canvas::strokePolyline(const std::vector<cv::Point2d>& points, double thickness,
                            const cv::Scalar& colour, double opacity) {
    blend(opacity, around(points, thickness), [&](cv::Mat& into, cv::Point origin) {
        std::vector<cv::Point> finePoints;
        for (const cv::Point2d& point : points)
            finePoints.push_back(fine(point) - origin);
        cv::polylines(into, std::vector<std::vector<cv::Point>>{finePoints}, false, colour, fine(thickness));
    });
}

void Canvas::centredText(const std::string& text, cv::Point2d centre, double capitalHeight, double thickness,
                         const cv::Scalar& colour) {
    const int face = cv::FONT_HERSHEY_DUPLEX;
    int baseline = 0;
    // Measuring at scale 1 gives the height per unit of scale, so scale makes the text
    // capitalHeight final pixels tall: 44 becomes 176 fine pixels.
    const cv::Size unit = cv::getTextSize(text, face, 1.0, 1, &baseline);
    const double scale = capitalHeight * factor / unit.height;
    const cv::Size size = cv::getTextSize(text, face, scale, fine(thickness), &baseline);
    // putText places the bottom-left of the text at origin, so shifting left by half the width and
    // down by half the height centres it.
    const cv::Point origin = fine(centre) + cv::Point(-size.width / 2, size.height / 2);
    cv::putText(pixels_, text, origin, face, scale, colour, fine(thickness), cv::LINE_8);
}

void Canvas::mirrorLeftToRight() {
    // Integer halves: with an odd count the middle column or row is kept as drawn.
    const int half = pixels_.cols / 2;
    cv::Mat flipped;
    cv::flip(pixels_.colRange(0, half), flipped, 1);
    flipped.copyTo(pixels_.colRange(pixels_.cols - half, pixels_.cols));
}

void Canvas::mirrorTopToBottom() {
    const int half = pixels_.rows / 2;
    cv::Mat flipped;
    cv::flip(pixels_.rowRange(0, half), flipped, 0);
    flipped.copyTo(pixels_.rowRange(pixels_.rows - half, pixels_.rows));
}

cv::Mat Canvas::finished() const {
    cv::Mat small;
    // INTER_AREA averages each 4 × 4 block into one pixel, which turns the jagged fine edges into
    // smooth ones.
    cv::resize(pixels_, small, cv::Size(width_, height_), 0, 0, cv::INTER_AREA);
    return small;
}
