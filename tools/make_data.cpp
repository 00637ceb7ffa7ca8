#include "BounceSound.h"
#include "MenuPictures.h"
#include "Players.h"
#include "ShapePictures.h"

#include <exception>
#include <filesystem>
#include <iostream>

// Makes the program's data folder: shape pictures and masks, menu pictures, sample players with
// portraits, and the bounce sound. The same files, byte for byte, on every run.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_data <data folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    try {
        std::filesystem::create_directories(folder);
        writeShapePictures(folder);
        writeMenuPictures(folder);
        writePlayers(folder);
        writeBounceSound(folder / "pongSound.ogg");
    } catch (const std::exception& error) {
        std::cerr << "make_data: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
