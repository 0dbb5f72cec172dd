/*
 * Joins a folder and a name, adding the separator only when a non-empty folder lacks one.
 */
#include "platform/journal_files.h"

namespace quorin::platform {

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.empty() && path.back() != '/' && path.back() != kPathSeparator) {
        path += kPathSeparator;
    }
    path += name;
    return path;
}

}  // namespace quorin::platform
