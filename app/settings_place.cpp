#include "app/settings_place.h"

#include "platform/path.h"
#include "platform/platform.h"

std::string settingsPath(const std::string& folder) { return joinPath(folder, "huelink.ini"); }

SettingsPlace findSettingsPlace(const std::string& executableFolder, const std::vector<std::string>& further) {
    if (executableFolder.empty()) return {};
    std::vector<std::string> folders{executableFolder};
    folders.insert(folders.end(), further.begin(), further.end());
    SettingsPlace none{executableFolder, false, {}};
    for (const std::string& folder : folders) {
        none.lookedIn.push_back(folder);
        if (entryExists(settingsPath(folder))) return {folder, true, none.lookedIn};
    }
    return none;
}

SettingsPlace settingsPlace(const std::string& executablePath) {
    if (executablePath.empty()) return {};
    return findSettingsPlace(folderOf(executablePath), furtherSettingsFolders(currentUserEnvironment()));
}

std::string settingsSource(const SettingsPlace& place) {
    if (place.lookedIn.empty()) return "no settings read: the program's own folder is unknown";
    if (place.hasFile) {
        std::string path = settingsPath(place.folder);
        std::string trouble = unreadableBecause(path);
        if (trouble.empty()) return "settings read from " + path;
        return "settings not read: " + path + " is " + trouble + ", and it stops the look-up";
    }
    std::string folders;
    for (const std::string& folder : place.lookedIn)
        folders += (folders.empty() ? "" : ", ") + folder;
    return "no huelink.ini found in " + folders;
}
