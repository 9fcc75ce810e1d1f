// The chooser's file masks: the matcher, with its shortcuts, agrees with a plain reading of the mask rules.
// The input is a mask, a NUL, then names separated by NULs.
#include "platform/vcl/Folders.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" any run of bytes, "?" any one byte, letters either case: every way of matching tried.
bool plainMatch(std::string_view pattern, std::string_view name)
{
    std::vector<std::vector<bool>> can(pattern.size() + 1, std::vector<bool>(name.size() + 1, false));
    can[pattern.size()][name.size()] = true;
    for (std::size_t p = pattern.size(); p-- > 0;) {
        for (std::size_t n = name.size() + 1; n-- > 0;) {
            if (pattern[p] == '*')
                can[p][n] = can[p + 1][n] || (n < name.size() && can[p][n + 1]);
            else if (n < name.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n])))
                can[p][n] = can[p + 1][n + 1];
        }
    }
    return can[0][0];
}

// Patterns between ";", empty ones ignored; "*" and "*.*" stand for every name.
bool plainMaskMatch(std::string_view mask, std::string_view name)
{
    for (;;) {
        const auto end = mask.find(';');
        const std::string_view pattern = mask.substr(0, end);
        if (pattern == "*" || pattern == "*.*" || (!pattern.empty() && plainMatch(pattern, name)))
            return true;
        if (end == std::string_view::npos)
            return false;
        mask.remove_prefix(end + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const auto end = input.find('\0', start);
        parts.push_back(input.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    const std::string_view mask = parts.front();
    if (mask.size() > 64)
        return 0;
    const vcl::FileMask matcher(mask);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string_view name = parts[i].substr(0, 256);
        if (matcher.matches(name) != plainMaskMatch(mask, name)) {
            std::fprintf(stderr, "mask \"%.*s\" and name \"%.*s\" disagree\n", int(mask.size()), mask.data(),
                         int(name.size()), name.data());
            std::abort();
        }
    }
    return 0;
}
