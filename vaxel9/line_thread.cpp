#include "vaxel9/line_thread.h"

namespace vaxel9 {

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
