#include "app/settings_place.h"

#include "app/paths.h"
#include "link/settings.h"
#include "platform/platform.h"

SettingsPlace findSettingsPlace(const std::string& executableFolder, const std::vector<std::string>& further) {
    if (executableFolder.empty()) return {};
    if (entryExists(settingsPath(executableFolder))) return {executableFolder, true};
    for (const std::string& folder : further)
        if (entryExists(settingsPath(folder))) return {folder, true};
    return {executableFolder, false};
}

SettingsPlace settingsPlace(const std::string& executablePath) {
    if (executablePath.empty()) return {};
    return findSettingsPlace(executableDirectory(executablePath), furtherSettingsFolders(currentUserEnvironment()));
}
