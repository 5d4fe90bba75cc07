// CPU time of the idle program: starts the probe off screen and measures the
// processor time it uses over a few seconds of doing nothing, in its main loop
// and in a wait for a modal window's answer.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// User plus system time of a process, in clock ticks.
long long cpu_ticks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i)
        fields >> skip;
    long long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
}

// Percent of one core the probe uses while it waits, with `mode` set in its environment.
double idle_percent(const char* mode)
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (mode)
            setenv(mode, "1", 1);
        (void)freopen("/dev/null", "w", stdout);
        (void)freopen("/dev/null", "w", stderr);
        execl(VELTO_PROBE, VELTO_PROBE, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // let it start
    long long before = cpu_ticks(pid);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(4));
    long long after = cpu_ticks(pid);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
}

void report(const char* name, double percent)
{
    std::printf("%s %.2f 2.00 %s\n", name, percent, percent < 2.0 ? "ok" : "short");
    std::fflush(stdout); // before the next fork, or the child prints it again
}

} // namespace

int main()
{
    report("idle_cpu_percent_of_one_core", idle_percent(nullptr));
    report("modal_wait_cpu_percent_of_one_core", idle_percent("PROBE_MODAL_WAIT"));
    return 0;
}
