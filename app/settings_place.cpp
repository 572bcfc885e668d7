#include "app/settings_place.h"

#include "platform/path.h"
#include "platform/platform.h"

std::string settingsPath(const std::string& folder) { return joinPath(folder, "huelink.ini"); }

SettingsPlace findSettingsPlace(const std::string& executableFolder, const std::vector<std::string>& further) {
    if (executableFolder.empty()) return {};
    if (entryExists(settingsPath(executableFolder))) return {executableFolder, true};
    for (const std::string& folder : further)
        if (entryExists(settingsPath(folder))) return {folder, true};
    return {executableFolder, false};
}

SettingsPlace settingsPlace(const std::string& executablePath) {
    if (executablePath.empty()) return {};
    return findSettingsPlace(folderOf(executablePath), furtherSettingsFolders(currentUserEnvironment()));
}
