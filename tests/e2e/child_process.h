#pragma once
// Starts the real executable as a child process and ends it with SIGKILL at a chosen moment,
// as a phone ends a game it needs the memory of.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mk::testing {

struct ChildEnding {
    bool killed = false;  // SIGKILL ended it before it exited
    int status = -1;      // exit status when it exited
    double seconds = 0;   // how long it ran
};

// Runs `args` (args[0] is the program) with its output thrown away; -1 when it cannot start.
inline pid_t SpawnQuiet(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Waits for the child; once `killAfter` seconds have passed since `since` it is killed.
inline ChildEnding WaitOrKill(pid_t pid, std::chrono::steady_clock::time_point since, double killAfter) {
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    const auto deadline = since + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(killAfter));
    ChildEnding ending;
    int raw = 0;
    for (;;) {
        if (waitpid(pid, &raw, WNOHANG) == pid) break;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &raw, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ending.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    ending.killed = WIFSIGNALED(raw) && WTERMSIG(raw) == SIGKILL;
    ending.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return ending;
}

}  // namespace mk::testing
