#include "ShapePictures.h"

#include "Distance.h"
#include "PictureFiles.h"

#include <functional>

using distance::Vec2;

namespace {

// Shapes are described with the canvas running from -1 to 1 each way, y upwards. Each reaches
// about 0.9 from the centre, so the outline keeps a margin of some 30 pixels in 640 (15 where the
// mask is drawn at 320) and the bounding box is centred.
using DistanceField = std::function<double(Vec2)>;

double circle(Vec2 p) {
    return distance::toCircle(p, {0, 0}, 0.9);
}

double cross(Vec2 p) {
    return std::min(distance::toBox(p, {0.9, 0.3}), distance::toBox(p, {0.3, 0.9}));
}

// A square standing on a corner with a round lobe on each upper side.
double heart(Vec2 p) {
    const double side = 0.9 / (0.5 + 0.5 * std::sqrt(0.5));
    const double halfDiagonal = side * std::sqrt(0.5);
    const double centreY = -0.5 * (side * 0.5 + halfDiagonal * 0.5 - halfDiagonal);
    const Vec2 local = distance::rotated(p - Vec2{0, centreY}, M_PI / 4);
    const double square = distance::toBox(local, {side / 2, side / 2});
    const Vec2 lobe{halfDiagonal / 2, centreY + halfDiagonal / 2};
    const double lobes =
        std::min(distance::toCircle(p, lobe, side / 2), distance::toCircle(p, {-lobe.x, lobe.y}, side / 2));
    return std::min(square, lobes);
}

double hexagon(Vec2 p) {
    static const std::vector<Vec2> corners = distance::regularPolygon(6, 0.92, M_PI / 2);
    return distance::toPolygon(p, corners);
}

double square(Vec2 p) {
    return distance::toBox(p, {0.8, 0.8});
}

// Equilateral, pointing up, its bounding box centred.
double triangle(Vec2 p) {
    const double halfWidth = 0.9;
    const double halfHeight = halfWidth * std::sqrt(3.0) / 2;
    static const std::vector<Vec2> corners{
        {0, halfHeight}, {-halfWidth, -halfHeight}, {halfWidth, -halfHeight}};
    return distance::toPolygon(p, corners);
}

// Six round-ended arms.
double asterix(Vec2 p) {
    const double armLength = 0.72;
    const double armRadius = 0.19;
    double nearest = INFINITY;
    for (int arm = 0; arm < 3; ++arm) {
        const Vec2 tip = distance::rotated({0, armLength}, arm * M_PI / 3);
        nearest = std::min(nearest, distance::toCapsule(p, tip, {-tip.x, -tip.y}, armRadius));
    }
    return nearest;
}

// Pixel coverage from the signed distance at the pixel's centre: a one-pixel ramp across the outline.
cv::Mat coverage(const DistanceField& field) {
    const int size = shapePictureSize;
    const double pixelsPerUnit = size / 2.0;
    cv::Mat alpha(size, size, CV_8UC1);
    for (int y = 0; y < size; ++y) {
        auto* row = alpha.ptr<unsigned char>(y);
        for (int x = 0; x < size; ++x) {
            const Vec2 p{(x + 0.5) / pixelsPerUnit - 1.0, 1.0 - (y + 0.5) / pixelsPerUnit};
            const double covered = std::clamp(0.5 - field(p) * pixelsPerUnit, 0.0, 1.0);
            row[x] = static_cast<unsigned char>(std::lround(covered * 255.0));
        }
    }
    return alpha;
}

// White everywhere, even where transparent, so scaling never pulls a dark fringe into the tint.
cv::Mat whiteWithAlpha(const cv::Mat& alpha) {
    const cv::Mat white(alpha.size(), CV_8UC1, cv::Scalar(255));
    cv::Mat picture;
    cv::merge(std::vector<cv::Mat>{white, white, white, alpha}, picture);
    return picture;
}

} // namespace

std::vector<ShapePicture> makeShapePictures() {
    const std::vector<std::pair<std::string, DistanceField>> shapes{
        {"Circle", circle}, {"Cross", cross},       {"Heart", heart},     {"Hexagon", hexagon},
        {"Square", square}, {"Triangle", triangle}, {"Asterix", asterix},
    };
    std::vector<ShapePicture> pictures;
    for (const auto& [name, field] : shapes) {
        const cv::Mat alpha = coverage(field);
        const cv::Mat reverseAlpha = cv::Scalar(255) - alpha;
        pictures.push_back({name, whiteWithAlpha(alpha), whiteWithAlpha(reverseAlpha)});
    }
    return pictures;
}

void writeShapePictures(const std::filesystem::path& folder) {
    for (const ShapePicture& picture : makeShapePictures()) {
        writePng(folder / (picture.name + ".png"), picture.shape);
        writePng(folder / (picture.name + "_rev.png"), picture.reverse);
    }
}
