/*
 * Starts a private PulseAudio server as a child process, with its home, runtime and configuration
 * folders all pointed at a fresh temporary folder, and waits until its native socket appears.
 * recordingStreams opens a short-lived client connection on that socket and counts source outputs;
 * waitForRecordingStreams polls it. crash and freeze signal the child, and the destructor stops
 * and reaps it and removes the folder. ScopedSoundServerAddress sets PULSE_SERVER for its lifetime
 * and puts the earlier value back afterwards.
 */
#include "PrivateSoundServer.h"

#include <pulse/pulseaudio.h>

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

// The pointers point into `strings`, which must outlive the result and must not change size. The
// trailing null ends the list, as exec-style calls require.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// The search resumes after the inserted text, so a folder that itself contains the mark is not
// replaced again. For example, "a={folder}/x" with folder "/tmp/q" gives "a=/tmp/q/x".
std::string withFolder(std::string text, const std::string& folder) {
    const std::string mark = "{folder}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + folder.size()))
        text.replace(at, mark.size(), folder);
    return text;
}

struct SourceOutputCount {
    bool done = false;
    int count = 0;
};

// The library calls this once for each source output, then once more with a nonzero eol to mark
// the end of the list.
void countSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
    auto* outputs = static_cast<SourceOutputCount*>(userdata);
    if (eol != 0)
        outputs->done = true;
    else if (info != nullptr)
        ++outputs->count;
}

} // namespace

PrivateSoundServer::PrivateSoundServer(const std::vector<std::string>& modules) {
    // mkdtemp replaces the XXXXXX in place. On failure, folder_ and address_ stay empty, so
    // address() reports that the server did not start.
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
    // Inherited HOME, XDG_* and PULSE_* entries are dropped, so the three folder values above are
    // the only ones of those kinds the server sees.
    for (char** variable = environ; *variable != nullptr; ++variable) {
        std::string entry = *variable;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_", 0) != 0 && entry.rfind("PULSE_", 0) != 0)
            environment.push_back(entry);
    }
    // With --daemonize=no, the spawned process is the server itself, so pid_ names it and waitpid
    // and kill reach it.
    std::vector<std::string> arguments = {"pulseaudio",          "-n",
                                          "--daemonize=no",      "--use-pid-file=no",
                                          "--exit-idle-time=-1", "--disable-shm=yes"};
    for (const std::string& module : modules) {
        arguments.push_back("-L");
        arguments.push_back(withFolder(module, folder_));
    }
    // The native protocol module goes last, on the folder's socket, with anonymous access, so
    // clients connect without a cookie.
    arguments.push_back("-L");
    arguments.push_back("module-native-protocol-unix auth-anonymous=1 socket=" + socket);
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard output goes to server.log in the folder, and standard error is duplicated onto it.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawnp searches PATH for the program and returns an error number. pid_ is reset to 0
    // on failure, so the destructor, crash and freeze send no signals.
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
    // If the socket never appeared, address_ stays empty, but pid_ stays set, so the destructor
    // still stops the server.
    if (std::filesystem::exists(socket))
        address_ = "unix:" + socket;
}

PrivateSoundServer::~PrivateSoundServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT); // a frozen one takes the signal once it goes on
        waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

int PrivateSoundServer::recordingStreams() const {
    if (address_.empty() || pid_ <= 0)
        return -1;
    // Each call builds its own main loop and context and drives them by polling with non-blocking
    // iterations.
    pa_mainloop* loop = pa_mainloop_new();
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "PrivateSoundServer");
    SourceOutputCount outputs;
    pa_operation* asking = nullptr;
    bool failed = pa_context_connect(context, address_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0;
    // A few seconds at most: the server is local and idle.
    for (int round = 0; !failed && !outputs.done; ++round) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(state) || round == 1000) {
            failed = true;
            break;
        }
        // The list request is sent once, when the context first reaches READY. Any failed or
        // terminated state, or round 1000, ends with -1.
        if (state == PA_CONTEXT_READY && asking == nullptr)
            asking = pa_context_get_source_output_info_list(context, countSourceOutput, &outputs);
        failed = pa_mainloop_iterate(loop, 0, nullptr) < 0;
        if (!failed && !outputs.done)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (asking != nullptr) {
        // A request still running after a failure is cancelled before it is released, so its
        // callback cannot later write to the local count.
        if (pa_operation_get_state(asking) == PA_OPERATION_RUNNING)
            pa_operation_cancel(asking);
        pa_operation_unref(asking);
    }
    pa_context_disconnect(context);
    pa_context_unref(context);
    pa_mainloop_free(loop);
    return failed ? -1 : outputs.count;
}

bool PrivateSoundServer::waitForRecordingStreams(int count, int limitMillis) const {
    // Only sleep time counts toward the limit, not the time spent asking, so the default 10000
    // allows up to 500 tries. A limit of 0 returns false without asking.
    for (int waited = 0; waited < limitMillis; waited += 20) {
        if (recordingStreams() == count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void PrivateSoundServer::crash() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        // pid_ is cleared, so the destructor does not signal the reaped process; recordingStreams
        // then returns -1.
        pid_ = 0;
    }
}

void PrivateSoundServer::freeze() {
    // pid_ is kept, so the destructor's SIGCONT lets the stopped server take its SIGTERM.
    if (pid_ > 0)
        kill(pid_, SIGSTOP);
}

ScopedSoundServerAddress::ScopedSoundServerAddress(const std::string& address) {
    // The getenv text is copied into previous_ before setenv, which may change the environment
    // block.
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
