// Fuzzes the road from the settings file to the port settings: any bytes as
// huelink.ini, its first line, the port spec, its interpretation.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view file(reinterpret_cast<const char*>(data), size);
    const std::string path = settingsPath(scratchDirectory());
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::string line = readSettingsLine(scratchDirectory());
    check(line.find('\n') == std::string::npos);
    check(file.substr(0, line.size()) == line);

    std::optional<PortSettings> settings = interpretPortSpec(composePortSpec(line));
    if (!settings) return 0;
    // Only a port prefix and a speed can come from the line: anything that
    // opens has a colon, no comma after it, and the suffix's fixed values.
    std::size_t colon = line.find(':');
    check(colon != std::string::npos);
    check(line.find(',', colon) == std::string::npos);
    check(settings->portNumber >= 1);
    check(settings->dataBits == 8 && settings->parity == 'N' && settings->stopBits == 1);
    check(settings->binary);
    check(settings->ctsTime == 0 && settings->dsrTime == 0 && settings->carrierTime == 0 && settings->openTime == 0);
    return 0;
}
