#pragma once
// Header-only: the program benchmark uses it too.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

// The path of `name` beside the running test or benchmark, where the build puts the program.
inline std::string besideThisProgram(const char* name) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return name;
    self[length] = '\0';
    return (std::filesystem::path(self).parent_path() / name).string();
}

// A copy of the program beside a data folder of its own, a copy of the real one: the program reads
// data/ beside its executable. Removed when it goes.
class ProgramCopy {
  public:
    ProgramCopy() {
        char pattern[] = "/tmp/quillmere-copy-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            return;
        folder_ = pattern;
        namespace fs = std::filesystem;
        const fs::path original = fs::path(besideThisProgram("quillmere")).parent_path();
        std::error_code failed;
        fs::copy_file(original / "quillmere", folder_ / "quillmere", failed);
        if (!failed)
            fs::copy(original / "data", folder_ / "data", fs::copy_options::recursive, failed);
        copied_ = !failed;
    }
    ~ProgramCopy() {
        std::error_code ignored;
        if (!folder_.empty())
            std::filesystem::remove_all(folder_, ignored);
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    bool made() const { return copied_; }
    std::string program() const { return (folder_ / "quillmere").string(); }
    void writeData(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / "data" / name, std::ios::binary | std::ios::trunc) << bytes;
    }

  private:
    std::filesystem::path folder_;
    bool copied_ = false;
};
