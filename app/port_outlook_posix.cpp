// What --list-ports says on Linux beyond the port lines: the port the
// settings line names, with why this user may not open it, and the comN
// links that would pin each board to its number, as commands for the shell.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/port_listing.h"
#include "app/port_outlook_posix.h"
#include "app/port_outlook_system.h"
#include "platform/path.h"
#include "platform/utf8.h"

namespace {

// The name of the group `id`; "" when unknown.
std::string groupName(gid_t id) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->gr_name != nullptr ? found->gr_name : "";
}

// Whether this user may not open the device at `path`, with the device's
// group; false when nothing says so, and for anything that is no device,
// which never opens anyway.
bool openDenied(const std::string& path, gid_t& group) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    if (access(path.c_str(), R_OK | W_OK) == 0 || errno != EACCES) return false;
    group = st.st_gid;
    return true;
}

// Why this user may not open the device at `path`; "" when nothing says so.
std::string permissionProblem(const std::string& path) {
    gid_t owner = 0;
    if (!openDenied(path, owner)) return {};
    // Joining the group of a device is the way in (dialout, on Debian), but
    // never the group root.
    std::string group = owner == 0 ? std::string() : groupName(owner);
    if (group.empty()) return "  (permission denied: this user may not open it)";
    return "  (permission denied: only the group " + group + " may open it; sudo adduser \"$USER\" " + group +
           ", then log in again)";
}

// Whether this session already has the group `id`.
bool inSession(gid_t id) {
    if (getegid() == id) return true;
    int count = getgroups(0, nullptr);
    std::vector<gid_t> ids(static_cast<std::size_t>(std::max(count, 0)));
    count = count > 0 ? getgroups(count, ids.data()) : 0;
    return count > 0 && std::find(ids.begin(), ids.begin() + count, id) != ids.begin() + count;
}

// Whether the user database makes this user a member of the group `id`
// (named in it, or as the user's own group): true once joined, even before
// the next login gives the session the group.
bool listedInGroup(gid_t id) {
    std::vector<char> buffer(16384);
    passwd user{};
    passwd* foundUser = nullptr;
    if (getpwuid_r(getuid(), &user, buffer.data(), buffer.size(), &foundUser) != 0 || foundUser == nullptr)
        return false;
    if (user.pw_gid == id) return true;
    std::string name = user.pw_name != nullptr ? user.pw_name : "";
    std::vector<char> groupBuffer(65536);
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(id, &entry, groupBuffer.data(), groupBuffer.size(), &found) != 0 || found == nullptr) return false;
    for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member)
        if (name == *member) return true;
    return false;
}

// `text` as one word for the shell, quoted only when it needs to be.
std::string shellWord(const std::string& text) {
    constexpr std::string_view plain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./:+,=@%";
    if (!text.empty() && text.find_first_not_of(plain) == std::string::npos) return text;
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The folder the links are best made in: the one whose huelink.ini the
// program reads, where it looks for them. Not the system's, though, which
// is not the user's to write in, nor the program's own folder when no
// settings file is found: then the user's own folder, which the program
// reads before the system's once a huelink.ini is there. "" when there is
// no such folder.
std::string pinningFolder(const SettingsPlace& place, const std::vector<std::string>& further) {
    if (place.folder.empty()) return {};
    bool systemWide = !further.empty() && place.folder == further.back();
    if (place.hasFile && !systemWide) return place.folder;
    return further.size() > 1 ? further.front() : std::string();
}

}  // namespace

std::string portTarget(const SettingsPlace& place, const std::vector<ListedPort>& ports, std::uint32_t portNumber) {
    auto port = std::find_if(ports.begin(), ports.end(),
                             [&](const ListedPort& p) { return p.number == portNumber && p.displacedBy.empty(); });
    if (port == ports.end()) {
        std::size_t counted =
            std::count_if(ports.begin(), ports.end(), [](const ListedPort& p) { return !p.isComEntry; });
        std::string where =
            place.folder.empty() ? "" : "no " + portLinkName(portNumber) + " in " + place.folder + ", and ";
        return "no such device (" + where + std::to_string(counted) +
               " serial devices counted), so the port does not open";
    }
    return portDescription(*port) + permissionProblem(port->path);
}

std::vector<std::string> permissionAdvice(const std::vector<ListedPort>& ports) {
    std::vector<DeniedGroup> denied;
    for (const ListedPort& port : ports) {
        gid_t owner = 0;
        if (port.device.empty() || !openDenied(port.device, owner) || owner == 0 || inSession(owner)) continue;
        std::string name = groupName(owner);
        if (!name.empty()) denied.push_back({name, listedInGroup(owner)});
    }
    return permissionAdviceLines(denied);
}

std::vector<std::string> permissionAdviceLines(const std::vector<DeniedGroup>& denied) {
    std::vector<std::string> lines;
    std::vector<std::string> said;
    for (const DeniedGroup& group : denied) {
        if (std::find(said.begin(), said.end(), group.name) != said.end()) continue;
        said.push_back(group.name);
        if (group.joinedSince)
            lines.push_back("This user may not open the serial ports yet: it joined the group " + group.name +
                            ", which may open them, after this session began. Log out and in again (or restart).");
        else
            lines.push_back("This user may not open the serial ports yet: only the group " + group.name +
                            " may, and this user is not in it. Join it once, then log out and in again: "
                            "sudo adduser \"$USER\" " +
                            group.name);
    }
    for (std::string& line : lines)
        line = printable(line);
    return lines;
}

std::vector<ListedPort> portsAtStart(const std::string& linkFolder) { return listPorts(linkFolder); }

std::vector<BoardPin> boardsToPin(const std::vector<ListedPort>& ports) {
    std::vector<std::string> pinned;
    std::vector<std::uint32_t> taken;
    for (const ListedPort& port : ports) {
        if (port.displacedBy.empty()) taken.push_back(port.number);
        if (port.isComEntry && !port.device.empty()) pinned.push_back(port.device);
    }
    auto has = [](const auto& items, const auto& item) {
        return std::find(items.begin(), items.end(), item) != items.end();
    };
    std::vector<BoardPin> pins;
    std::uint32_t spare = 1;
    for (const ListedPort& port : ports) {
        if (port.isComEntry || port.byIdName.empty() || has(pinned, port.device)) continue;
        if (port.displacedBy.empty()) {
            pins.push_back({port.number, port.byIdName});
            continue;
        }
        while (has(taken, spare))
            ++spare;
        taken.push_back(spare);
        pins.push_back({spare, port.byIdName});
    }
    return pins;
}

std::vector<std::string> pinningAdvice(const SettingsPlace& place, const std::vector<ListedPort>& ports) {
    return pinningLines(boardsToPin(ports), place, furtherSettingsFolders(currentUserEnvironment()));
}

std::vector<std::string> pinningLines(const std::vector<BoardPin>& pins, const SettingsPlace& place,
                                      const std::vector<std::string>& further) {
    std::string folder = pinningFolder(place, further);
    if (folder.empty() || pins.empty()) return {};
    std::vector<std::string> lines;
    if (folder == place.folder) {
        lines.push_back("To keep a board at its number, link its stable name in " + folder + ":");
    } else {
        lines.push_back("To keep a board at its number, link its stable name in your own " + folder +
                        " (huelink reads the links beside the huelink.ini it reads, so one goes there too):");
        lines.push_back("  mkdir -p " + shellWord(folder));
        std::string settings = settingsPath(folder);
        if (place.hasFile)
            lines.push_back("  cp " + shellWord(settingsPath(place.folder)) + " " + shellWord(settings));
        else
            lines.push_back("  echo COM" + std::to_string(pins.front().number) + ":9600 > " + shellWord(settings));
    }
    for (const BoardPin& pin : pins)
        lines.push_back("  ln -s " + shellWord(pin.stableName) + " " +
                        shellWord(joinPath(folder, portLinkName(pin.number))));
    for (std::string& line : lines)
        line = printable(line);
    return lines;
}
