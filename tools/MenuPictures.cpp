/*
 * Draws one abstract 640 × 160 picture per menu mode and writes them as PNG files. Each picture
 * function builds a Canvas, paints a gradient and shapes in palette colours, takes the averaged
 * result from finished and then darkens its centre with withShadedMiddle. Random placement comes
 * from a Dice with a fixed seed per picture, so every run gives the same pixels as long as the
 * order and number of dice calls stay the same. makeMenuPictures pairs each picture with its file
 * name, and writeMenuPictures writes the list.
 */
#include "MenuPictures.h"

#include "Canvas.h"
#include "Dice.h"
#include "Palette.h"
#include "PictureFiles.h"

#include <cmath>

namespace {

constexpr int W = menuPictureWidth;
constexpr int H = menuPictureHeight;

// Darkens a soft patch in the middle, where the label goes, so white text reads on any picture.
cv::Mat withShadedMiddle(const cv::Mat& picture, double depth) {
    // Each pixel keeps 1 - depth × exp(-(dx² + dy²)), with dx scaled by 0.3 of the width and dy by
    // 0.6 of the height. At depth 0.35 the centre keeps 0.65; on the left edge at mid height dx ≈
    // -1.66, so it keeps about 0.98. Assumes 8-bit three-channel pixels.
    cv::Mat shaded = picture.clone();
    for (int y = 0; y < shaded.rows; ++y) {
        const double dy = (y + 0.5 - shaded.rows / 2.0) / (0.6 * shaded.rows);
        for (int x = 0; x < shaded.cols; ++x) {
            const double dx = (x + 0.5 - shaded.cols / 2.0) / (0.3 * shaded.cols);
            const double keep = 1.0 - depth * std::exp(-(dx * dx + dy * dy));
            cv::Vec3b& pixel = shaded.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<unsigned char>(std::lround(pixel[c] * keep));
        }
    }
    return shaded;
}

// Streamlines drifting across, with particles riding them.
cv::Mat flow() {
    Canvas canvas(W, H, palette::darkBlue);
    canvas.verticalGradient(palette::darkBlue, palette::scaled(palette::darkBlue, 0.45));
    const cv::Scalar lineColours[] = {palette::lightBlue, palette::green, palette::pink, palette::white};
    Dice dice(4);
    // Fourteen lines with baselines 11.5 apart, from 6 to 155.5, cover the height.
    for (int line = 0; line < 14; ++line) {
        std::vector<cv::Point2d> points;
        const double baseY = 6 + line * 11.5;
        // Points run from 10 beyond each edge so the strokes reach the sides; each line adds waves
        // of period 300 and 110 with phases shifted per line.
        for (int x = -10; x <= W + 10; x += 4) {
            const double y = baseY + 10 * std::sin(2 * M_PI * x / 300 + line * 0.2) +
                             3 * std::sin(2 * M_PI * x / 110 + line * 0.35);
            points.push_back({double(x), y});
        }
        canvas.strokePolyline(points, 1.6, lineColours[line % 4], 0.45);
        // Three particles sit on random points of each line; below is called before uniform, and
        // changing that order or count moves every later pick.
        for (int particle = 0; particle < 3; ++particle) {
            const cv::Point2d& at = points[dice.below(int(points.size()))];
            canvas.fillCircle(at, dice.uniform(2.0, 4.0), particle % 2 ? palette::yellow : palette::orange);
        }
    }
    return withShadedMiddle(canvas.finished(), 0.35);
}

// Two sets of ripples answering each other from the two ends.
cv::Mat callAndResponse() {
    Canvas canvas(W, H, palette::purple);
    canvas.verticalGradient(palette::purple, palette::scaled(palette::purple, 0.55));
    const cv::Point2d call(70, H / 2.0);
    const cv::Point2d response(W - 70, H / 2.0);
    const int rings = 12;
    for (int ring = 0; ring < rings; ++ring) {
        // Rings of radius 14 to 256, their opacity falling from 0.85 to about 0.07.
        const double radius = 14 + ring * 22;
        const double fade = 0.85 * (1.0 - double(ring) / rings);
        canvas.strokeCircle(call, radius, 3.0, palette::orange, fade);
        canvas.strokeCircle(response, radius, 3.0, palette::yellow, fade);
    }
    canvas.fillCircle(call, 9, palette::orange);
    canvas.fillCircle(response, 9, palette::yellow);
    return withShadedMiddle(canvas.finished(), 0.35);
}

// A wheel of nine places at each end, and a row of level bars between them.
cv::Mat soundWheel() {
    Canvas canvas(W, H, palette::red);
    canvas.verticalGradient(palette::red, palette::scaled(palette::red, 0.6));
    const cv::Scalar dotColours[] = {palette::orange, palette::yellow, palette::lightBlue,
                                     palette::green,  palette::pink,   palette::white,
                                     palette::yellow, palette::orange, palette::lightBlue};
    for (const double centreX : {90.0, W - 90.0}) {
        const cv::Point2d centre(centreX, H / 2.0);
        canvas.strokeCircle(centre, 50, 2.0, palette::pink, 0.5);
        for (int place = 0; place < 9; ++place) {
            // Angle 0 is straight up (sin, -cos), and with y pointing down the places go
            // clockwise.
            const double angle = place * 2 * M_PI / 9;
            const cv::Point2d at = centre + cv::Point2d(50 * std::sin(angle), -50 * std::cos(angle));
            canvas.fillCircle(at, 11, dotColours[place]);
        }
    }
    // 26 bars from x = 170 to 477, heights 10 to 50, all standing on y = 152.
    for (int bar = 0; bar < 26; ++bar) {
        const double x = 170 + bar * 12;
        const double level = 0.5 + 0.5 * std::sin(bar * 0.9) * std::cos(bar * 0.37);
        const double height = 10 + 40 * level;
        canvas.fillRect({x, H - 8 - height, 7, height}, palette::pink, 0.4);
    }
    return withShadedMiddle(canvas.finished(), 0.3);
}

// Shards in one quarter, mirrored into the other three.
cv::Mat mirror() {
    const cv::Scalar base = palette::mixed(palette::green, palette::darkBlue, 0.6);
    Canvas canvas(W, H, base);
    canvas.verticalGradient(palette::scaled(base, 0.9), palette::scaled(base, 0.6));
    const cv::Scalar shardColours[] = {palette::lightBlue, palette::pink, palette::yellow, palette::purple,
                                       palette::green};
    Dice dice(7);
    for (int shard = 0; shard < 26; ++shard) {
        // Tips fall in the top-left quarter; the other corners may reach up to 60 and 40 beyond,
        // but anything drawn past that quarter is overwritten by the mirroring.
        const cv::Point2d tip(dice.uniform(0, W / 2.0), dice.uniform(0, H / 2.0));
        std::vector<cv::Point2d> corners{tip};
        for (int corner = 0; corner < 2; ++corner)
            corners.push_back(tip + cv::Point2d(dice.uniform(-60, 60), dice.uniform(-40, 40)));
        canvas.fillPolygon(corners, shardColours[dice.below(5)], 0.35);
    }
    // Left to right first, then top to bottom, so the top-left quarter reaches all four.
    canvas.mirrorLeftToRight();
    canvas.mirrorTopToBottom();
    return withShadedMiddle(canvas.finished(), 0.5);
}

// A grid of tiles, some caught half-way through a flip.
cv::Mat space() {
    const cv::Scalar base = palette::scaled(palette::darkBlue, 0.45);
    Canvas canvas(W, H, base);
    const cv::Scalar tileColours[] = {palette::orange, palette::red,      palette::yellow, palette::lightBlue,
                                      palette::green,  palette::darkBlue, palette::purple};
    Dice dice(3);
    // 4 rows by 16 columns of 40-pixel cells fill 640 × 160 exactly; each tile is 34 wide with a
    // 3-pixel margin.
    const double cell = 40;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 16; ++column) {
            // About one tile in three is narrowed by |cos| of 0.3 to 1.4 rad, a factor from 0.17
            // to 0.96, and stays centred in its cell. The uniform call happens only for those
            // tiles, so the dice sequence depends on earlier outcomes.
            const double turn = dice.below(3) == 0 ? std::abs(std::cos(dice.uniform(0.3, 1.4))) : 1.0;
            const double width = (cell - 6) * turn;
            const double x = column * cell + 3 + (cell - 6 - width) / 2;
            canvas.fillRect({x, row * cell + 3, width, cell - 6}, tileColours[dice.below(7)], 0.9);
        }
    }
    return withShadedMiddle(canvas.finished(), 0.6);
}

// Three slider tracks with their knobs.
cv::Mat options() {
    Canvas canvas(W, H, palette::grey);
    canvas.verticalGradient(palette::grey, palette::scaled(palette::grey, 0.6));
    const cv::Scalar knobColours[] = {palette::orange, palette::green, palette::darkBlue};
    const double knobX[] = {180, 470, 300};
    for (int track = 0; track < 3; ++track) {
        // Tracks at y = 40, 80 and 120 run from x = 40 to 600; each knob is a white 13-pixel disc
        // under a 10-pixel coloured one.
        const double y = 40 + track * 40;
        canvas.strokePolyline({{40, y}, {W - 40.0, y}}, 4, palette::lightBlue, 0.6);
        canvas.fillCircle({knobX[track], y}, 13, palette::white);
        canvas.fillCircle({knobX[track], y}, 10, knobColours[track]);
    }
    return withShadedMiddle(canvas.finished(), 0.3);
}

} // namespace

// Builds every picture in memory before anything is written.
std::vector<MenuPicture> makeMenuPictures() {
    return {
        {"flowSplash.png", flow()},         {"crSplash.png", callAndResponse()},
        {"rhythmSplash.png", soundWheel()}, {"mirrorSplash.png", mirror()},
        {"spaceSplash.png", space()},       {"optionsSplash.png", options()},
    };
}

void writeMenuPictures(const std::filesystem::path& folder) {
    // writePng throws on a failed write, which stops the loop at the first failure.
    for (const MenuPicture& menu : makeMenuPictures())
        writePng(folder / menu.fileName, menu.picture);
}
