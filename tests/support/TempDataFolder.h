#pragma once

#include <string>

// A fresh, empty folder under /tmp made the data folder while it lives, so a test controls exactly
// which files exist. Afterwards the data folder is what it was before and the folder is gone.
class TempDataFolder {
  public:
    explicit TempDataFolder(const std::string& stem = "quillmere-data");
    ~TempDataFolder();
    TempDataFolder(const TempDataFolder&) = delete;
    TempDataFolder& operator=(const TempDataFolder&) = delete;

    const std::string& path() const { return folder; }
    // The full path of a file inside it.
    std::string file(const std::string& name) const { return folder + "/" + name; }
    // Writes `text` into a file inside it, making the folders on the way.
    void write(const std::string& name, const std::string& text) const;

  private:
    std::string folder;
    std::string previousRoot;
};
