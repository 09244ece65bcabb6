/*
 * Loads a shared library by name on its first resolve and looks up entries in it, turning a failed
 * load or a missing entry into a pb::object_error. located chooses the file: a non-empty
 * environment variable first, then lib<name>.so beside the running program, then in the folder
 * that TAPMANAGER_PKGLIBDIR_FROM_BINDIR names relative to it, else the bare name.
 */
#include "communication/external_library.h"

#include "platform/runtime_error.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace {

QString located(const std::string& name) {
    // For example, name "vaxel9" is looked up in VAXEL9_LIBRARY.
    const std::string variable = QString::fromStdString(name).toUpper().toStdString() + "_LIBRARY";
    if (const char* path = std::getenv(variable.c_str()); path && *path)
        return QString::fromLocal8Bit(path);
    // The running program's directory comes from resolving /proc/self/exe, which exists on Linux.
    const QString programDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString file = "/lib" + QString::fromStdString(name) + ".so";
    // Beside the program in the build tree; the installed program's libraries are in the
    // project's folder that its run path names.
    for (const QString& dir : {programDir, programDir + "/" TAPMANAGER_PKGLIBDIR_FROM_BINDIR})
        if (QFileInfo::exists(dir + file)) return QDir::cleanPath(dir + file);
    // A bare name leaves the search to QLibrary's own library path.
    return QString::fromStdString(name);
}

} // namespace

external_library::external_library(std::string name) : name_(std::move(name)) {}

QFunctionPointer external_library::resolve(const char* entry_name) {
    // The file is chosen and loaded only on the first call; later calls reuse the loaded library.
    if (!library_.isLoaded()) {
        library_.setFileName(located(name_));
        if (!library_.load())
            throw pb::object_error("Error calling external function " + std::string(entry_name) +
                                   ": cannot load library " + name_ + " (" +
                                   library_.errorString().toStdString() + ")");
    }
    const QFunctionPointer f = library_.resolve(entry_name);
    if (!f)
        throw pb::object_error("Error calling external function " + std::string(entry_name) +
                               ": no such entry in library " + name_);
    return f;
}
