// Lines on standard error that stay lines on a terminal.
#include "platform/vcl/StandardError.h"

#include <QString>
#include <QtGlobal>

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace vcl {
namespace {

constexpr std::string_view kEllipsis = "\u2026";
// The most bytes a character or an escape takes from the text.
constexpr std::size_t kWidestUnit = 4;

// One character as it is shown: itself, or its bytes as escapes.
struct Unit {
    std::size_t size = 0;  // bytes of the text
    bool escaped = false;
};

// The length of the valid UTF-8 sequence at the text's start, or 0.
std::size_t validSequence(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto within = [&](std::size_t i, unsigned char low, unsigned char high) {
        return i < text.size() && byte(i) >= low && byte(i) <= high;
    };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return within(1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
        return within(1, low, high) && within(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
        return within(1, low, high) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

Unit unitAt(std::string_view text)
{
    const std::size_t size = validSequence(text);
    if (size == 0)
        return {1, true};
    const auto lead = static_cast<unsigned char>(text[0]);
    // C0 and DEL; C1 (U+0080 to U+009F) is C2 80 to C2 9F.
    const bool control = size == 1 ? lead < 0x20 || lead == 0x7F
                                   : size == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) <= 0x9F;
    return {size, control};
}

std::size_t widthOf(const Unit& unit)
{
    return unit.escaped ? unit.size * 4 : 1;
}

void show(std::string_view text, std::string& out)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    while (!text.empty()) {
        const Unit unit = unitAt(text);
        if (unit.escaped) {
            for (std::size_t i = 0; i < unit.size; ++i) {
                const auto byte = static_cast<unsigned char>(text[i]);
                out += "\\x";
                out += kDigits[byte >> 4];
                out += kDigits[byte & 0xF];
            }
        } else {
            out.append(text.substr(0, unit.size));
        }
        text.remove_prefix(unit.size);
    }
}

// The bytes at the text's start that show in at most `width` characters.
std::size_t headFitting(std::string_view text, std::size_t width)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const Unit unit = unitAt(text.substr(at));
        if (widthOf(unit) > width)
            break;
        width -= widthOf(unit);
        at += unit.size;
    }
    return at;
}

// Where the bytes at the text's end that show in at most `width` characters begin.
std::size_t tailFitting(std::string_view text, std::size_t width)
{
    // Only the end matters: begin within reach of it, at a byte that is no continuation of a character.
    std::size_t from = text.size() > width * kWidestUnit ? text.size() - width * kWidestUnit : 0;
    for (int i = 0; i < 3 && from > 0 && from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80; ++i)
        ++from;
    std::vector<std::pair<std::size_t, std::size_t>> units;  // where each begins, its width
    for (std::size_t at = from; at < text.size();) {
        const Unit unit = unitAt(text.substr(at));
        units.emplace_back(at, widthOf(unit));
        at += unit.size;
    }
    std::size_t start = text.size();
    for (auto unit = units.rbegin(); unit != units.rend() && unit->second <= width; ++unit) {
        width -= unit->second;
        start = unit->first;
    }
    return start;
}

}  // namespace

std::string printable(std::string_view text, std::size_t longest)
{
    std::string out;
    // Each character shows as at least one, so a text of few bytes may fit whole.
    if (text.size() <= longest * kWidestUnit) {
        std::size_t width = 0;
        for (std::size_t at = 0; at < text.size() && width <= longest;) {
            const Unit unit = unitAt(text.substr(at));
            width += widthOf(unit);
            at += unit.size;
        }
        if (width <= longest) {
            show(text, out);
            return out;
        }
    }
    if (longest == 0)
        return out;
    const std::size_t room = longest - 1;
    const std::size_t head = headFitting(text, room / 3);
    const std::size_t tail = std::max(head, tailFitting(text, room - room / 3));
    show(text.substr(0, head), out);
    out += kEllipsis;
    show(text.substr(tail), out);
    return out;
}

void tellStandardError(std::string_view line)
{
    std::string text = printable(line, kLongestErrorLine);
    text += '\n';
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

void tellQtMessagesOnStandardError()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        tellStandardError(qFormatLogMessage(type, context, message).toStdString());
    });
}

}  // namespace vcl
