#include "vaxel9/line_thread.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace vaxel9 {

namespace {

// QThread::wait() returns once run() is done, while the thread still lets go of Qt's data for it
// and then ends; Qt's threads cannot be joined. A line outlives none of that: its close returns
// when the thread has ended (or after a second, should the kernel's entry stay).
void waitUntilEnded(pid_t threadId) {
    if (threadId == 0) return;
    const std::filesystem::path task = "/proc/self/task/" + std::to_string(threadId);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::error_code error;
    while (std::filesystem::exists(task, error) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

} // namespace

LineThread::LineThread() {
    start();
}

LineThread::~LineThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    wait();
    // run() has returned, but what orders its last use of the members before they are freed
    // is QThread's own futex, which ThreadSanitizer does not see; taking the members' mutex
    // once more gives that order in terms it sees.
    std::lock_guard ended(mutex_);
    waitUntilEnded(threadId_);
}

bool LineThread::call(const Job& job) {
    if (!isRunning()) return false;
    std::lock_guard caller(callerMutex_);
    std::unique_lock lock(mutex_);
    job_ = &job;
    changed_.notify_all();
    changed_.wait(lock, [this] { return job_ == nullptr; });
    return true;
}

void LineThread::run() {
    QSerialPort port;
    std::unique_lock lock(mutex_);
    threadId_ = gettid();
    for (;;) {
        changed_.wait(lock, [this] { return job_ != nullptr || stopping_; });
        if (job_ != nullptr) {
            lock.unlock();
            try {
                (*job_)(port);
            } catch (...) {
                // The caller keeps the failure result it started with.
            }
            lock.lock();
            job_ = nullptr;
            changed_.notify_all();
        } else {
            return;
        }
    }
}

} // namespace vaxel9
