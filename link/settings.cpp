#include "link/settings.h"

#include <string_view>

#include "platform/platform.h"

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Read past the limit far enough to see whether the CRs at its edge belong
// to the line end: the line differs from the bytes before its LF only by the
// two CRs that may end them.
constexpr std::size_t lineEndLookahead = 2;

void dropTrailingCarriageReturn(std::string_view& line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
}

// The first line of `text` without its line end, `text` taken as the whole
// file; true to the file's own first line in its first settingsLineLimit
// bytes when `text` is a longer file's start.
std::string_view firstLine(std::string_view text) {
    std::size_t lineFeed = text.find('\n');
    if (lineFeed == std::string_view::npos) {
        dropTrailingCarriageReturn(text);
        return text;
    }
    std::string_view line = text.substr(0, lineFeed);
    // Text mode reads the CR of a CR LF pair as part of the LF; the CR that
    // may stand before that pair is then removed with the line end.
    dropTrailingCarriageReturn(line);
    dropTrailingCarriageReturn(line);
    return line;
}

std::string_view withoutLeadingBlanks(std::string_view line) {
    std::size_t start = line.find_first_not_of(" \t");
    return start == std::string_view::npos ? std::string_view{} : line.substr(start);
}

}  // namespace

std::string readSettingsLine(const std::string& path) {
    std::string start = readFileStart(path, byteOrderMark.size() + settingsLineLimit + lineEndLookahead);
    std::string_view text = start;
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    return std::string(withoutLeadingBlanks(firstLine(text).substr(0, settingsLineLimit)));
}
