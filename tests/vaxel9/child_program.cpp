/*
 * Runs a program as a child process with posix_spawn, connecting its standard output and standard
 * input through two pipes. Output is read as lines through a FILE stream; input can be closed, and
 * the child can be signalled and reaped. A failed spawn leaves pid_ at -1, so stop() and wait()
 * return -1, while line() returns "" once the output has ended.
 */
#include "tests/vaxel9/child_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

ChildProgram::ChildProgram(std::vector<std::string> args) {
    int out[2];
    int in[2];
    // O_CLOEXEC keeps the pipe ends out of the child; the dup2 copies onto its stdin and stdout
    // are not marked, so they stay.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends. line() then sees end of file when the child exits, and
    // the child sees end of input after endInput().
    close(out[1]);
    close(in[0]);
    output_ = fdopen(out[0], "r");
    input_ = in[1];
}

ChildProgram::~ChildProgram() {
    stop();
    endInput();
    if (output_ != nullptr) fclose(output_);
}

std::string ChildProgram::line() {
    char text[512];
    // A line longer than 511 characters comes back in pieces.
    if (output_ == nullptr || fgets(text, sizeof text, output_) == nullptr) return {};
    std::string read = text;
    if (!read.empty() && read.back() == '\n') read.pop_back();
    return read;
}

void ChildProgram::endInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
}

int ChildProgram::stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    return wait();
}

int ChildProgram::wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
