// Starting xboard (under xvfb-run) and the small helpers of the interop tests.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The whole of a file, "" when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with its arguments (no shell) and returns what it printed; its exit status in
// *status (-1 when it did not exit normally).
inline std::string run(const std::vector<std::string>& args, int* status = nullptr) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (!freopen("/dev/null", "w", stderr)) _exit(126);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    close(fds[0]);
    int raw = 0;
    waitpid(pid, &raw, 0);
    if (status) *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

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

// A shell script that runs program in engineFolder between an interface and the engine and writes
// each line to log before it is passed on: "> " to the engine, "< " from it.
inline std::string loggingRelayScript(const std::string& log, const std::string& engineFolder,
                                      const std::string& program) {
    return "#!/bin/sh\n"
           "# Each line, before it is passed on, is written to the log: \"> \" to the engine,\n"
           "# \"< \" from it.\n"
           "log='" + log + "'\n"
           "relay() {\n"
           "  while IFS= read -r line || [ -n \"$line\" ]; do\n"
           "    printf '%s %s\\n' \"$1\" \"$line\" >> \"$log\"\n"
           "    printf '%s\\n' \"$line\"\n"
           "  done\n"
           "}\n"
           "cd '" + engineFolder + "' || exit 1\n"
           "relay '>' | '" + program + "' | relay '<'\n";
}
