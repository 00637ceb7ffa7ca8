#include "ofTextLayout.h"

#include "ofGL.h"

#include <algorithm>
#include <cmath>

namespace ofTextLayout {

std::string_view laidOutPart(const std::string& text) {
    if (text.size() <= longestText)
        return text;
    std::size_t end = longestText;
    // A character cut in two would draw as a stray one; UTF-8 characters are at most four bytes.
    for (int back = 0; back < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++back)
        --end;
    return std::string_view(text).substr(0, end);
}

Region visibleRegion() {
    GLfloat modelView[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Where (x, y, 0, 1) lands, in clip coordinates: only the columns for x, y and w matter.
    float m[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + row] * modelView[column * 4 + k];
            m[column * 4 + row] = sum;
        }
    Region everything;
    const float w = m[15];
    // With perspective the division by w varies across the plane; draw all of it then.
    if (m[3] != 0 || m[7] != 0 || w == 0 || !std::isfinite(w))
        return everything;
    // Normalised device x = a x + b y + e, y = c x + d y + f; the window is [-1, 1] on both.
    const double a = m[0] / w, b = m[4] / w, e = m[12] / w;
    const double c = m[1] / w, d = m[5] / w, f = m[13] / w;
    const double determinant = a * d - b * c;
    if (determinant == 0 || !std::isfinite(determinant)) {
        Region nothing;
        nothing.empty = true;
        return nothing;
    }
    Region region{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    for (const double cornerX : {-1.0, 1.0})
        for (const double cornerY : {-1.0, 1.0}) {
            const double u = cornerX - e, v = cornerY - f;
            const float x = float((d * u - b * v) / determinant);
            const float y = float((a * v - c * u) / determinant);
            region.left = std::min(region.left, x);
            region.right = std::max(region.right, x);
            region.top = std::min(region.top, y);
            region.bottom = std::max(region.bottom, y);
        }
    // A pixel of slack for rounding in the inversion.
    const float slack = 1 + 1e-4f * std::max(region.right - region.left, region.bottom - region.top);
    region.left -= slack;
    region.top -= slack;
    region.right += slack;
    region.bottom += slack;
    return region;
}

} // namespace ofTextLayout
