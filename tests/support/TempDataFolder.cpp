/*
 * Makes a uniquely named folder under the system temp directory and points the openFrameworks data
 * path root at it. The destructor restores the earlier root and deletes the folder tree, and write
 * places files inside the folder.
 */
#include "TempDataFolder.h"

#include "ofUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace {
// mkdtemp rewrites the trailing six X characters in place, so the pattern is copied into a
// writable, null-terminated buffer; stem quillmere-data becomes <temp>/quillmere-data-XXXXXX
// before the call.
std::string madeFolder(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder like " + pattern);
    }
    return name.data();
}
} // namespace

TempDataFolder::TempDataFolder(const std::string& stem)
    : folder(madeFolder(stem)), previousRoot(ofToDataPath("")) {
    ofSetDataPathRoot(folder);
}

TempDataFolder::~TempDataFolder() {
    ofSetDataPathRoot(previousRoot);
    // The error_code overload reports failure instead of throwing, so the destructor cannot throw.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void TempDataFolder::write(const std::string& name, const std::string& text) const {
    const fs::path file = fs::path(folder) / name;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}
