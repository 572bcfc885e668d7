// Fuzzes the road from the settings file to the port settings: any bytes as
// huelink.ini, its first line, the port description, its interpretation. Files run
// past the settings line limit, so that the cut at the limit is fuzzed too.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/port_spec.h"
#include "link/settings.h"
#include "tests/support/scratch_dir.h"

namespace {

const std::string& scratchDirectory() {
    static const std::string directory = [] {
        std::string folder = makeScratchDir("huelink-fuzz-").string();
        if (folder.empty()) std::abort();
        return folder;
    }();
    return directory;
}

void check(bool holds) {
    if (!holds) std::abort();
}

bool startsWithNoCase(std::string_view text, std::string_view upperWord) {
    if (text.size() < upperWord.size()) return false;
    for (std::size_t i = 0; i < upperWord.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != upperWord[i]) return false;
    return true;
}

// The settings line as the rules say it, told another way than the reader
// does: the whole file through text mode (each CR LF becomes LF) first, then
// the line up to its LF or the end without a CR at its end, then the limit.
std::string expectedLine(std::string_view file) {
    if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
    std::string text;
    for (std::size_t i = 0; i < file.size(); ++i)
        if (!(file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')) text += file[i];
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.resize(std::min(line.size(), settingsLineLimit));
    std::size_t start = line.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : line.substr(start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string path = scratchDirectory() + "/huelink.ini";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string line = readSettingsLine(path);
    check(line == expectedLine(file));

    std::optional<PortSettings> settings = interpretPortSpec(withPortSpecSuffix(line));
    if (!settings) return 0;
    // Only a port prefix and a speed can come from the line: anything that
    // opens names COM or SER, has a colon, no comma after it, and the
    // suffix's fixed values.
    check(startsWithNoCase(line, "COM") || startsWithNoCase(line, "SER:"));
    std::size_t colon = line.find(':');
    check(colon != std::string::npos);
    check(line.find(',', colon) == std::string::npos);
    check(settings->portNumber >= 1);
    check(settings->dataBits == 8 && settings->parity == 'N' && settings->stopBits == 1);
    check(settings->binary);
    check(settings->ctsTime == 0 && settings->dsrTime == 0 && settings->carrierTime == 0 && settings->openTime == 0);
    return 0;
}
