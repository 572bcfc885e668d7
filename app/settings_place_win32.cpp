// On Windows the settings file is the one beside the executable, and nothing
// else: the environment plays no part.
#include "app/settings_place.h"

UserEnvironment currentUserEnvironment() { return {}; }

std::vector<std::string> furtherSettingsFolders(const UserEnvironment& /*environment*/) { return {}; }
