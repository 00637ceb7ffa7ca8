#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// The real program (bin/quillmere beside the test) started as a person would, in a process of its own,
// its standard output and error in files. Killed when it goes, if it still runs.
class ProgramProcess {
  public:
    // Environment changes for the program: a value sets the variable, std::nullopt removes it.
    using Environment = std::map<std::string, std::optional<std::string>>;

    ProgramProcess();
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    static std::string programPath();

    // The standard descriptors in `closed` (0, 1, 2) are closed in the program, as `quillmere 2>&-`
    // leaves them; what it would have printed there is then not read.
    bool start(const Environment& changes, const std::vector<int>& closed = {});
    // Another program than bin/quillmere (a copy beside a data folder of its own), and an address-space
    // limit for it in bytes (0: none), as `prlimit --as` sets; for the next start.
    void setProgram(const std::string& path) { program_ = path; }
    void setAddressSpaceLimit(std::size_t bytes) { addressSpaceLimit_ = bytes; }
    pid_t pid() const { return child_; }

    std::string output() const;
    std::string errors() const;

    // Polls until `seen` holds for the output so far; false if the program ended first or `limit`
    // passed.
    bool waitForOutput(const std::function<bool(const std::string&)>& seen,
                       std::chrono::milliseconds limit = std::chrono::seconds(60));
    bool waitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60));
    bool waitForErrors(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60));

    void signal(int number) const;
    // The wait status once the program has ended; nullopt if it still ran after `limit` (it is then
    // killed).
    std::optional<int> waitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(60));
    bool running();

    // The last line the program printed itself: log lines and the players file's text left out.
    static std::string lastOwnLine(const std::string& printed);

  private:
    std::string folder_;
    std::string program_ = programPath();
    std::size_t addressSpaceLimit_ = 0;
    pid_t child_ = 0;
    int status_ = -1;
};
