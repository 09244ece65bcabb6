#include "vaxel9/line_table.h"

#include <QFileInfo>

namespace vaxel9 {

namespace {

QString identityOf(const QString& device) {
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}

} // namespace

LineTable& LineTable::instance() {
    static LineTable table;
    return table;
}

int32_t LineTable::open(const PortSettings& settings) {
    std::lock_guard lock(mutex_);
    const QString identity = identityOf(settings.device);
    for (const auto& [handle, line] : lines_) {
        if (identityOf(line->settings().device) == identity) return 0;
    }
    auto line = std::make_shared<SerialLine>(settings);
    if (!line->open()) return 0;
    do {
        lastHandle_ = lastHandle_ == INT32_MAX ? 1 : lastHandle_ + 1;
    } while (lines_.contains(lastHandle_));
    lines_.emplace(lastHandle_, std::move(line));
    return lastHandle_;
}

bool LineTable::close(int32_t handle) {
    std::shared_ptr<SerialLine> closing;
    {
        std::lock_guard lock(mutex_);
        const auto it = lines_.find(handle);
        if (it == lines_.end()) return false;
        closing = std::move(it->second);
        lines_.erase(it);
    }
    return true;
}

std::shared_ptr<SerialLine> LineTable::find(int32_t handle) {
    std::lock_guard lock(mutex_);
    const auto it = lines_.find(handle);
    return it == lines_.end() ? nullptr : it->second;
}

} // namespace vaxel9
