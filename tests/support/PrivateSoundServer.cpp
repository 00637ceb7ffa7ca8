#include "PrivateSoundServer.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::string withFolder(std::string text, const std::string& folder) {
    const std::string mark = "{folder}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + folder.size()))
        text.replace(at, mark.size(), folder);
    return text;
}

} // namespace

PrivateSoundServer::PrivateSoundServer(const std::vector<std::string>& modules) {
    char pattern[] = "/tmp/quillmere-sound-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return;
    folder_ = pattern;
    const std::string socket = folder_ + "/native";
    const std::string log = folder_ + "/server.log";

    // The server keeps its runtime files, configuration and cookie in the folder, away from any
    // server of the machine's.
    std::vector<std::string> environment = {"HOME=" + folder_, "XDG_RUNTIME_DIR=" + folder_,
                                            "XDG_CONFIG_HOME=" + folder_};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::string entry = *variable;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0 && entry.rfind("PULSE_", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<std::string> arguments = {"pulseaudio",          "-n",
                                          "--daemonize=no",      "--use-pid-file=no",
                                          "--exit-idle-time=-1", "--disable-shm=yes"};
    for (const std::string& module : modules) {
        arguments.push_back("-L");
        arguments.push_back(withFolder(module, folder_));
    }
    arguments.push_back("-L");
    arguments.push_back("module-native-protocol-unix auth-anonymous=1 socket=" + socket);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int failed = posix_spawnp(&pid_, "pulseaudio", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        pid_ = 0;
        return;
    }
    // Ready once its socket is there.
    for (int i = 0; i < 1000 && !std::filesystem::exists(socket); ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = 0;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (std::filesystem::exists(socket))
        address_ = "unix:" + socket;
}

PrivateSoundServer::~PrivateSoundServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

ScopedSoundServerAddress::ScopedSoundServerAddress(const std::string& address) {
    if (const char* previous = std::getenv("PULSE_SERVER")) {
        hadAddress_ = true;
        previous_ = previous;
    }
    setenv("PULSE_SERVER", address.c_str(), 1);
}

ScopedSoundServerAddress::~ScopedSoundServerAddress() {
    if (hadAddress_)
        setenv("PULSE_SERVER", previous_.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
}
