#include "app/settings_place.h"

#include <filesystem>
#include <system_error>

#include "app/paths.h"
#include "link/settings.h"

namespace {

// Whether `path` (UTF-8) names a directory entry: a file, a folder, a link
// that may dangle. An entry that cannot be looked at counts as none.
bool hasEntry(const std::string& path) {
    std::error_code error;
    std::filesystem::path name(std::u8string(path.begin(), path.end()));
    return std::filesystem::exists(std::filesystem::symlink_status(name, error));
}

}  // namespace

SettingsPlace findSettingsPlace(const std::string& executableFolder, const std::vector<std::string>& further) {
    if (executableFolder.empty()) return {};
    if (hasEntry(settingsPath(executableFolder))) return {executableFolder, true};
    for (const std::string& folder : further)
        if (hasEntry(settingsPath(folder))) return {folder, true};
    return {executableFolder, false};
}

SettingsPlace settingsPlace(const std::string& executablePath) {
    if (executablePath.empty()) return {};
    return findSettingsPlace(executableDirectory(executablePath), furtherSettingsFolders(currentUserEnvironment()));
}
