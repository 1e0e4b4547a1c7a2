// Runs a program and reports its wall time and peak resident set, for the
// script-speed benchmark. A process forked from the Python driver would
// count the driver's resident set as its own peak; one forked from this
// small program counts only what it uses itself.
//
// Usage: run_peak REPORT-FILE PROGRAM [ARGUMENT...]
// Standard input and output pass through; REPORT-FILE gets one line,
// "<wall ns> <peak KiB> <exit status>".

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: run_peak REPORT-FILE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror(argv[2]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("wait4");
        return 2;
    }
    const auto wallNs =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    FILE* report = std::fopen(argv[1], "w");
    if (!report) {
        std::perror(argv[1]);
        return 2;
    }
    std::fprintf(report, "%lld %ld %d\n", static_cast<long long>(wallNs), usage.ru_maxrss,
                 WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    std::fclose(report);
    return 0;
}
