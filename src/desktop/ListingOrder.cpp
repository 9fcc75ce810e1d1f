// A file manager's order of names, on bytes.
#include "desktop/ListingOrder.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstring>

namespace desktop {
namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Past every Unicode character: where a byte that is not part of UTF-8 sorts.
constexpr char32_t kNotUtf8 = 0x110000;

// The character at `at`, folded, and how many bytes it takes.
char32_t foldedCharacter(std::string_view name, std::size_t at, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(name[at]);
    length = 1;
    if (lead < 0x80)
        return lead >= 'A' && lead <= 'Z' ? char32_t(lead - 'A' + 'a') : char32_t(lead);
    std::size_t size = 0;
    char32_t code = 0;
    char32_t least = 0;  // below this the sequence is an overlong form
    if ((lead & 0xE0) == 0xC0) {
        size = 2, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        size = 3, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        size = 4, code = lead & 0x07, least = 0x10000;
    } else {
        return kNotUtf8 + lead;
    }
    if (at + size > name.size())
        return kNotUtf8 + lead;
    for (std::size_t i = 1; i < size; ++i) {
        const auto next = static_cast<unsigned char>(name[at + i]);
        if ((next & 0xC0) != 0x80)
            return kNotUtf8 + lead;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return kNotUtf8 + lead;
    length = size;
    return QChar::toCaseFolded(code);
}

// How closely two names are compared: by their letters alone (accents and marks aside), then by their
// letters with accents.
enum class Level { Letters, Accents };

// The letter a character is written with: "E" for "É", "u" for "ǖ"; 0 for a mark that only adds an accent.
char32_t baseLetter(char32_t c)
{
    if (c < 0xC0 || c >= kNotUtf8)
        return c;
    if (QChar::category(c) == QChar::Mark_NonSpacing)
        return 0;
    char32_t base = c;
    for (int depth = 0; depth < 4; ++depth) {
        const QString parts = QChar::decomposition(base);
        if (parts.isEmpty())
            break;
        base = parts.at(0).isHighSurrogate() && parts.size() > 1 ? QChar::surrogateToUcs4(parts.at(0), parts.at(1))
                                                                  : char32_t(parts.at(0).unicode());
    }
    base = QChar::toCaseFolded(base);
    // A digit written otherwise ("①", "１") stays a character: only ASCII digits are numbers, and a character
    // that sorted as one would break the order.
    return isDigit(base < 0x80 ? static_cast<char>(base) : 'x') ? c : base;
}

// Less than, equal to or greater than 0 as `a` comes before, with or after `b` at that level, bytes aside.
int compareForListing(std::string_view a, std::string_view b, Level level)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Numbers: the one with more digits (leading zeros aside) is larger, else the first digit that differs.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            if (const int order = std::memcmp(a.data() + i, b.data() + j, endA - i); order != 0)
                return order;
            i = endA;
            j = endB;
            continue;
        }
        std::size_t lengthA = 0;
        std::size_t lengthB = 0;
        char32_t ca = foldedCharacter(a, i, lengthA);
        char32_t cb = foldedCharacter(b, j, lengthB);
        if (level == Level::Letters) {
            ca = baseLetter(ca);
            cb = baseLetter(cb);
            // Marks are skipped, so a name written with its accents apart sorts with its letters.
            if (ca == 0 || cb == 0) {
                i += ca == 0 ? lengthA : 0;
                j += cb == 0 ? lengthB : 0;
                continue;
            }
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
        i += lengthA;
        j += lengthB;
    }
    const bool aLeft = i < a.size();
    const bool bLeft = j < b.size();
    return aLeft == bLeft ? 0 : aLeft ? 1 : -1;
}

}  // namespace

bool listedBefore(std::string_view a, std::string_view b)
{
    int order = compareForListing(a, b, Level::Letters);
    if (order == 0)
        order = compareForListing(a, b, Level::Accents);
    return order != 0 ? order < 0 : a < b;
}

void sortForListing(std::vector<std::string>& names)
{
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return listedBefore(a, b); });
}

}  // namespace desktop
