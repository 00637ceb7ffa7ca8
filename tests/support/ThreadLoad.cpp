#include "ThreadLoad.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Clock ticks each thread has run so far, user and system time together.
std::map<std::string, long> threadTicks(pid_t process) {
    std::map<std::string, long> ticks;
    std::error_code ignored;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task", ignored)) {
        std::ifstream file(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The name in parentheses may hold spaces; the fields after it start with the state.
        const std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos)
            continue;
        // Skipping the ')' and the space after it puts the state first; counting it as field 3
        // makes user time field 14 and system time field 15, as proc(5) numbers them.
        std::istringstream fields(stat.substr(nameEnd + 2));
        std::string field;
        long user = 0, system = 0;
        for (int index = 3; fields >> field && index <= 15; ++index) {
            if (index == 14)
                user = std::stol(field);
            else if (index == 15)
                system = std::stol(field);
        }
        ticks[task.path().filename().string()] = user + system;
    }
    return ticks;
}

} // namespace

double busiestThreadLoad(pid_t process, std::chrono::milliseconds span, Threads which) {
    const std::map<std::string, long> before = threadTicks(process);
    std::this_thread::sleep_for(span);
    long busiest = 0;
    for (const auto& [thread, ticks] : threadTicks(process)) {
        // The main thread's id is the process id itself.
        if (which == Threads::BesidesMain && thread == std::to_string(process))
            continue;
        const auto earlier = before.find(thread);
        // A thread missing from the first snapshot counts from zero, so a thread born during the
        // span adds all its ticks; threads that ended are not seen.
        busiest = std::max(busiest, ticks - (earlier == before.end() ? 0 : earlier->second));
    }
    const double seconds = std::chrono::duration<double>(span).count();
    // With 50 ticks at 100 ticks per second over a 500 ms span, the result is 0.5 / 0.5 = 1.0.
    return double(busiest) / double(sysconf(_SC_CLK_TCK)) / seconds;
}
