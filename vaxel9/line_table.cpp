/*
 * Keeps the open lines in a map from handle to the device's identity and the line, under one
 * mutex. open() identifies the device with stat and refuses one already in the map or a port that
 * does not open. find() hands out a shared pointer, so a caller keeps the line alive after close()
 * removes it.
 */
#include "vaxel9/line_table.h"

#include <QFile>

#include <optional>
#include <sys/stat.h>

namespace vaxel9 {

namespace {

std::optional<LineTable::Device> deviceAt(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    if (S_ISCHR(info.st_mode)) return LineTable::Device{true, info.st_dev, info.st_rdev, 0};
    return LineTable::Device{false, info.st_dev, 0, info.st_ino};
}

} // namespace

LineTable& LineTable::instance() {
    static LineTable table;
    return table;
}

int32_t LineTable::open(const PortSettings& settings) {
    std::lock_guard lock(mutex_);
    // A name that reaches nothing opens no port.
    const auto device = deviceAt(settings.device);
    if (!device) return 0;
    for (const auto& [handle, entry] : lines_) {
        if (entry.device == *device) return 0;
    }
    auto line = std::make_shared<SerialLine>(settings);
    if (!line->open()) return 0;
    do {
        // Wraps from INT32_MAX to 1, never giving 0, and skips handles still in use: with 4 open
        // and lastHandle_ 3, the loop gives 5.
        lastHandle_ = lastHandle_ == INT32_MAX ? 1 : lastHandle_ + 1;
    } while (lines_.contains(lastHandle_));
    lines_.emplace(lastHandle_, Entry{*device, std::move(line)});
    return lastHandle_;
}

bool LineTable::close(int32_t handle) {
    std::shared_ptr<SerialLine> closing;
    {
        std::lock_guard lock(mutex_);
        const auto it = lines_.find(handle);
        if (it == lines_.end()) return false;
        // Moved out so that the line's destructor, which closes the port on its thread, runs only
        // after the lock is released, and only if no find() caller still holds it.
        closing = std::move(it->second.line);
        lines_.erase(it);
    }
    return true;
}

std::shared_ptr<SerialLine> LineTable::find(int32_t handle) {
    std::lock_guard lock(mutex_);
    const auto it = lines_.find(handle);
    return it == lines_.end() ? nullptr : it->second.line;
}

} // namespace vaxel9
