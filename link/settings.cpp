#include "link/settings.h"

#include <cstdio>
#include <memory>

#include "platform/platform.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Raw bytes up to the first LF (not kept); whether an LF ended them.
bool readUpToLineFeed(std::FILE* file, std::string& bytes) {
    for (int c; (c = std::getc(file)) != EOF;) {
        if (c == '\n') return true;
        bytes.push_back(static_cast<char>(c));
    }
    return false;
}

void dropTrailingCarriageReturn(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

std::string settingsPath(const std::string& directory) { return directory + directorySeparator() + "huelink.ini"; }

std::string readSettingsLine(const std::string& directory) {
    std::unique_ptr<std::FILE, FileCloser> file(openForReading(settingsPath(directory)));
    if (!file) return {};
    std::string line;
    if (readUpToLineFeed(file.get(), line)) {
        // Text mode reads the CR of a CR LF pair as part of the LF; the CR
        // that may stand before that pair is then removed with the line end.
        dropTrailingCarriageReturn(line);
        dropTrailingCarriageReturn(line);
    } else {
        dropTrailingCarriageReturn(line);
    }
    return line;
}
