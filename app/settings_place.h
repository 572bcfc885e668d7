// Where the program's settings are: the folder whose huelink.ini is read,
// which is also where the comN links are looked for. First the executable's
// own folder (a portable folder, a build); on Linux then the user's and the
// system's configuration folders, which furtherSettingsFolders lists (one
// file per system: settings_place_posix.cpp, settings_place_win32.cpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

// What the configuration folders are derived from.
struct UserEnvironment {
    std::optional<std::string> configHome;  // XDG_CONFIG_HOME, when set
    std::optional<std::string> home;        // HOME, when set
    std::string accountHome;                // the account's home folder; "" when not needed or unknown
};

// This process's environment. The account's home folder is looked up only
// when HOME is no absolute path.
UserEnvironment currentUserEnvironment();

// The folders looked in after the executable's own, in order. On Linux the
// user's folder, $XDG_CONFIG_HOME/huelink when that is an absolute path, else
// $HOME/.config/huelink (the account's home folder when HOME is no absolute
// path; left out when there is none), then /etc/huelink. On Windows none.
std::vector<std::string> furtherSettingsFolders(const UserEnvironment& environment);

// The settings file in `folder`: huelink.ini there.
std::string settingsPath(const std::string& folder);

struct SettingsPlace {
    std::string folder;    // where the comN links are looked for; "" when unknown
    bool hasFile = false;  // whether `folder` holds the huelink.ini to read
    // The folders looked in, in order, up to and including `folder` when
    // it has the file; every one of them when none has.
    std::vector<std::string> lookedIn{};  // (empty initialiser: a caller may leave it out)
};

// The first of `executableFolder`, then `further`, that holds an entry named
// huelink.ini, whatever kind of file it is; when none does, the executable's
// folder without a file. An unknown executable folder ("") gives no place at
// all: nothing is read, and no folder is searched for links.
SettingsPlace findSettingsPlace(const std::string& executableFolder, const std::vector<std::string>& further);

// findSettingsPlace for this process: the folder of its executable at
// `executablePath` ("" when unknown) and its environment.
SettingsPlace settingsPlace(const std::string& executablePath);

// One line for the user saying where the settings came from: the file that
// was read; or that the file that stopped the look-up cannot be read, and
// why (a folder, a link that leads nowhere: skipping it could send the
// colours to the device of a later file); or that no huelink.ini was found,
// and where it was looked for.
std::string settingsSource(const SettingsPlace& place);
