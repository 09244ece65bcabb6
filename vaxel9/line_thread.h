#pragma once

#include <QSerialPort>
#include <QThread>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/types.h>

namespace vaxel9 {

// A thread that owns one QSerialPort and runs the jobs handed to it one at a time. QThread gives
// the port's socket notifiers the event dispatcher they need, so the callers need no
// QCoreApplication and may call from any thread.
class LineThread : public QThread {
  public:
    using Job = std::function<void(QSerialPort&)>;

    LineThread();
    ~LineThread() override;

    // Runs `job` on this thread and returns when it has finished; false, without running it,
    // when the thread could not be started.
    bool call(const Job& job);

  protected:
    void run() override;

  private:
    std::mutex callerMutex_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const Job* job_ = nullptr;
    bool stopping_ = false;
    // The kernel's number of the thread, for waiting until it has really ended.
    pid_t threadId_ = 0;
};

} // namespace vaxel9
