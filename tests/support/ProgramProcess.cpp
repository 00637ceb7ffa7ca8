/*
 * Runs the program as a child process with an edited environment, writing its standard output and
 * error to files in a temporary folder that the polling methods reread. start forks and execs;
 * running reaps the child with a non-blocking waitpid and keeps its wait status, which waitForEnd
 * returns. The wait methods poll the files every 5 ms until a predicate holds, the child ends or
 * the deadline passes. The destructor kills a live child and removes the folder.
 */
#include "ProgramProcess.h"

#include "ProgramCopy.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

ProgramProcess::ProgramProcess() {
    char pattern[] = "/tmp/quillmere-run-XXXXXX";
    // If mkdtemp fails, folder_ stays empty and start returns false.
    if (mkdtemp(pattern) != nullptr)
        folder_ = pattern;
}

ProgramProcess::~ProgramProcess() {
    if (child_ > 0) {
        kill(child_, SIGKILL);
        waitpid(child_, nullptr, 0);
    }
    std::error_code ignored;
    if (!folder_.empty())
        fs::remove_all(folder_, ignored);
}

std::string ProgramProcess::programPath() {
    return besideThisProgram("quillmere");
}

bool ProgramProcess::start(const Environment& changes, const std::vector<int>& closed) {
    const std::string& program = program_;
    if (folder_.empty() || !fs::exists(program))
        return false;
    // Everything the child needs is made before the fork: between fork and exec it only redirects.
    std::vector<std::string> environment;
    // An inherited variable whose name, the text before its first '=', appears in `changes` is
    // dropped, whether the change sets it or removes it.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string entry = *variable;
        if (changes.count(entry.substr(0, entry.find('='))) == 0)
            environment.push_back(entry);
    }
    // A nullopt value adds nothing back, so {"HOME", nullopt} leaves HOME out entirely.
    for (const auto& [name, value] : changes)
        if (value)
            environment.push_back(name + "=" + *value);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string out = folder_ + "/out", err = folder_ + "/err";
    // O_TRUNC empties both files at each start, so text from an earlier run is not read again.
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFile < 0 || errFile < 0)
        return false;
    // The current limits are read so that only the soft limit changes. With a limit of 0, the
    // child inherits the current soft limit unchanged. The limit is set only after the fork, so
    // the test process keeps its own.
    rlimit addressSpace{};
    getrlimit(RLIMIT_AS, &addressSpace);
    if (addressSpaceLimit_ > 0)
        addressSpace.rlim_cur = rlim_t(addressSpaceLimit_);
    child_ = fork();
    if (child_ == 0) {
        setrlimit(RLIMIT_AS, &addressSpace);
        dup2(outFile, STDOUT_FILENO);
        dup2(errFile, STDERR_FILENO);
        // This runs after the dup2 calls, so closing 1 or 2 removes the redirected descriptor and
        // leaves that stream closed in the program.
        for (const int descriptor : closed)
            close(descriptor);
        char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
        execve(program.c_str(), argv, envp.data());
        // If execve fails, the child ends with status 127, which waitForEnd then reports. _exit
        // leaves the copied stdio buffers and exit handlers alone.
        _exit(127);
    }
    // The parent's copies are closed; the child holds its own.
    close(outFile);
    close(errFile);
    return child_ > 0;
}

std::string ProgramProcess::output() const {
    return readFile(folder_ + "/out");
}

std::string ProgramProcess::errors() const {
    return readFile(folder_ + "/err");
}

bool ProgramProcess::running() {
    // Once the child is reaped, its status stays in status_ and child_ becomes 0, so later calls
    // do not wait again.
    if (child_ > 0 && waitpid(child_, &status_, WNOHANG) == child_)
        child_ = 0;
    return child_ > 0;
}

bool ProgramProcess::waitForOutput(const std::function<bool(const std::string&)>& seen,
                                   std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (seen(output()))
            return true;
        // After the child ends, the output is checked once more, so text written just before exit
        // still counts.
        if (!running())
            return seen(output());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool ProgramProcess::waitForOutput(const std::string& text, std::chrono::milliseconds limit) {
    return waitForOutput(
        [&text](const std::string& printed) { return printed.find(text) != std::string::npos; }, limit);
}

// The same polling loop is reused, with a predicate that ignores the output and reads the error
// file instead.
bool ProgramProcess::waitForErrors(const std::string& text, std::chrono::milliseconds limit) {
    return waitForOutput(
        [this, &text](const std::string&) { return errors().find(text) != std::string::npos; }, limit);
}

void ProgramProcess::signal(int number) const {
    if (child_ > 0)
        kill(child_, number);
}

std::optional<int> ProgramProcess::waitForEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            // On timeout, the child is killed and reaped, and child_ is cleared, so the destructor
            // skips it.
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            child_ = 0;
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

// Keeps the last line that is not empty and does not start with '[', a space, '{' or '}'. For
// example, "[notice] a", "  {" and "Bye" give "Bye". The result is empty if no line qualifies.
std::string ProgramProcess::lastOwnLine(const std::string& printed) {
    std::istringstream lines(printed);
    std::string line, last;
    while (std::getline(lines, line)) {
        const char first = line.empty() ? '\0' : line.front();
        if (first != '\0' && first != '[' && first != ' ' && first != '{' && first != '}')
            last = line;
    }
    return last;
}
