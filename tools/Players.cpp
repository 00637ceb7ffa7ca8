/*
 * Defines four sample players and writes them as a Users.json list plus one drawn JPEG portrait
 * each. samplePlayers holds the list; playersFileText and makePortrait both read from it.
 * makePortrait paints shapes back to front, so later fills cover earlier ones. writePlayers writes
 * the JSON and then creates portraits/ before writing any portrait into it.
 */
#include "Players.h"

#include "Canvas.h"
#include "Palette.h"
#include "PictureFiles.h"

#include <fstream>
#include <stdexcept>

const std::vector<SamplePlayer>& samplePlayers() {
    // A function-local static, built once on first call and shared by every later call.
    static const std::vector<SamplePlayer> players{
        {"Ada", "heart", "red", palette::red, palette::rgb(241, 194, 160), palette::rgb(70, 40, 25)},
        {"Bruno", "hexagon", "dark blue", palette::darkBlue, palette::rgb(198, 140, 100),
         palette::rgb(30, 25, 25)},
        {"Chiara", "asterix", "purple", palette::purple, palette::rgb(250, 214, 185),
         palette::rgb(190, 110, 40)},
        {"Dev", "triangle", "orange", palette::orange, palette::rgb(140, 95, 65), palette::rgb(20, 20, 30)},
    };
    return players;
}

std::string playersFileText() {
    std::string text = "{\n    \"Users\": [\n";
    const auto& players = samplePlayers();
    for (size_t i = 0; i < players.size(); ++i) {
        const SamplePlayer& player = players[i];
        text += "        {\n";
        text += "            \"name\": \"" + player.name + "\",\n";
        text += "            \"shape\": \"" + player.shape + "\",\n";
        text += "            \"color\": \"" + player.colourName + "\"\n";
        // Every entry but the last gets a trailing comma, since JSON allows none after the final
        // element.
        text += i + 1 < players.size() ? "        },\n" : "        }\n";
    }
    text += "    ]\n}\n";
    return text;
}

// Head and shoulders, centred, in the part of the picture that the sound wheel's 320 x 320 mask
// leaves open when it shows the portrait at 540 x 360; the initial sits on the shirt.
cv::Mat makePortrait(const SamplePlayer& player) {
    Canvas canvas(portraitWidth, portraitHeight, player.colour);
    canvas.verticalGradient(palette::mixed(player.colour, palette::white, 0.6),
                            palette::mixed(player.colour, palette::white, 0.25));
    const double cx = portraitWidth / 2.0;
    // Five faint white rings around (cx, 150), radius 120 to 300.
    for (int ring = 0; ring < 5; ++ring)
        canvas.strokeCircle({cx, 150}, 120 + ring * 45, 10, palette::white, 0.25);

    const cv::Scalar shirt = palette::scaled(player.colour, 0.8);
    // Back to front: shirt, neck, back of the hair, face, then the fringe over the top of the
    // face.
    canvas.fillEllipse({cx, 395}, {150, 120}, shirt);
    canvas.fillRect({cx - 26, 205, 52, 70}, palette::scaled(player.skin, 0.85));
    canvas.fillEllipse({cx, 144}, {76, 88}, player.hair);
    canvas.fillEllipse({cx, 162}, {64, 80}, player.skin);
    canvas.fillEllipse({cx, 92}, {66, 30}, player.hair);

    const cv::Scalar dark = palette::rgb(40, 30, 30);
    // Side -1 and 1 draw the left and right eye and cheek at mirrored offsets.
    for (const double side : {-1.0, 1.0}) {
        canvas.fillEllipse({cx + side * 24, 158}, {9, 7}, palette::white);
        canvas.fillCircle({cx + side * 24, 159}, 4.5, dark);
        canvas.fillCircle({cx + side * 38, 190}, 11, palette::pink, 0.6);
    }
    // With y pointing down, 20 to 160 degrees sweeps the lower part of the ellipse, a curve below
    // the eyes.
    canvas.strokeArc({cx, 190}, {22, 14}, 20, 160, 4, dark);

    // The first character of the name, centred on the shirt.
    canvas.centredText(player.name.substr(0, 1), {cx, 310}, 44, 4, palette::white);
    return canvas.finished();
}

void writePlayers(const std::filesystem::path& folder) {
    // Binary mode keeps "\n" as written on every platform.
    std::ofstream file(folder / "Users.json", std::ios::binary);
    file << playersFileText();
    if (!file)
        throw std::runtime_error("could not write " + (folder / "Users.json").string());

    std::filesystem::create_directories(folder / "portraits");
    for (const SamplePlayer& player : samplePlayers())
        writeJpeg(folder / "portraits" / (player.name + ".jpg"), makePortrait(player));
}
