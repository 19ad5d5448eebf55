// Starting xboard (under xvfb-run) for the interop tests.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Runs args in a process group of its own, in folder, with folder as its home (so that no
// settings file of the user's is read), its output in folder/logName and no input. Returns the
// group's id (the child's pid), or -1.
inline pid_t startInOwnGroup(std::vector<std::string> args, const std::string& folder,
                             const std::string& logName = "xboard.log") {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("HOME", folder.c_str(), 1);
        const std::string log = folder + "/" + logName;
        if (!freopen(log.c_str(), "w", stdout) || !freopen(log.c_str(), "a", stderr)) _exit(126);
        if (!freopen("/dev/null", "r", stdin)) _exit(126);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0) setpgid(pid, pid);
    return pid;
}
