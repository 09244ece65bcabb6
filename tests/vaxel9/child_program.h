#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

// A program run as a child process: its standard output read line by line, its standard input
// open until endInput(). It inherits the test's environment, so it finds the same ports.
class ChildProgram {
  public:
    // `args` starts with the program's path.
    explicit ChildProgram(std::vector<std::string> args);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // The next line of output without its end, or "" once the output has ended.
    std::string line();
    void endInput();
    // The exit status after `signal`, or -1 when it did not exit by itself.
    int stop(int signal = SIGTERM);
    // The exit status once it has ended, or -1.
    int wait();

  private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
    int input_ = -1;
};
