// The configuration folders on Linux, by the XDG base-directory rules.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/settings_place.h"
#include "platform/path.h"

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A relative path would be taken from wherever the program was started.
bool isAbsolute(const std::optional<std::string>& path) { return path && !path->empty() && path->front() == '/'; }

std::string accountHome() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return found->pw_dir != nullptr ? found->pw_dir : "";
}

// $XDG_CONFIG_HOME when it is an absolute path, else .config in the home
// folder; "" when there is no home folder either.
std::string configHome(const UserEnvironment& environment) {
    if (isAbsolute(environment.configHome)) return *environment.configHome;
    if (isAbsolute(environment.home)) return joinPath(*environment.home, ".config");
    if (isAbsolute(environment.accountHome)) return joinPath(environment.accountHome, ".config");
    return {};
}

}  // namespace

UserEnvironment currentUserEnvironment() {
    UserEnvironment environment{variable("XDG_CONFIG_HOME"), variable("HOME"), {}};
    if (!isAbsolute(environment.home)) environment.accountHome = accountHome();
    return environment;
}

std::vector<std::string> furtherSettingsFolders(const UserEnvironment& environment) {
    std::vector<std::string> folders;
    std::string user = configHome(environment);
    if (!user.empty()) folders.push_back(joinPath(user, "huelink"));
    folders.push_back("/etc/huelink");
    return folders;
}
