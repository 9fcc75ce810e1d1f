// Lines on standard error: whatever a name holds, it reaches the terminal as plain characters on one line.
#include "platform/vcl/StandardError.h"

#include <QLoggingCategory>
#include <QString>
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

using namespace std::string_literals;

TEST(Printable, ControlCharactersAndBytesThatAreNoUtf8BecomeEscapes)
{
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "/music/a b.mp3", "/music/a b.mp3"},
        {"the terminal's title", "\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"clearing the screen", "\x1B[2J", "\\x1B[2J"},
        {"line ends, a tab and a NUL", "a\r\nb\tc\0d"s, "a\\x0D\\x0Ab\\x09c\\x00d"},
        {"DEL", "a\x7F", "a\\x7F"},
        {"C1 controls (CSI, NEL)", "\xC2\x9B" "2J\xC2\x85", "\\xC2\\x9B2J\\xC2\\x85"},
        {"characters of other scripts kept", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB5"},
        {"a Latin-1 name", "caf\xE9.mp3", "caf\\xE9.mp3"},
        {"a lone continuation byte", "a\x80z", "a\\x80z"},
        {"a sequence cut short", "a\xE6\x97", "a\\xE6\\x97"},
        {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
        {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"beyond Unicode", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"a backslash stays itself", "C:\\Music", "C:\\Music"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vcl::printable(c.text, 100), c.shown) << c.name;
        EXPECT_EQ(vcl::printable(c.shown, 100), c.shown) << c.name << ": printable once is printable";
    }
}

// Cut in the middle, a name keeps its start (the folder) and its end (the file's own name); an escape or a
// character is never cut in two.
TEST(Printable, ALongTextKeepsItsStartAndItsEndAroundAnEllipsis)
{
    const std::string name = "/home/listener/Music/" + std::string(300, 'x') + "/05 The Song.mp3";
    const std::string shown = vcl::shownName(name);
    EXPECT_TRUE(shown.starts_with("/home/listener/Music/x")) << shown;
    EXPECT_TRUE(shown.ends_with("x/05 The Song.mp3")) << shown;
    EXPECT_NE(shown.find("x\u2026x"), std::string::npos) << shown;
    EXPECT_EQ(QString::fromStdString(shown).size(), qsizetype(vcl::kLongestShownName));
    EXPECT_EQ(vcl::shownName(shown), shown) << "cut once is short enough";

    for (std::size_t longest = 1; longest < 40; ++longest) {
        for (const std::string& text : {std::string(50, '\x1B'), "\xC3\xA9"s + std::string(20, '\x01') + "\xE6\x97\xA5\xFF"}) {
            const std::string cut = vcl::printable(text, longest);
            // Every escape whole: a backslash is always followed by x and two hex digits.
            for (std::size_t at = cut.find('\\'); at != std::string::npos; at = cut.find('\\', at + 1)) {
                ASSERT_LT(at + 3, cut.size()) << cut;
                ASSERT_TRUE(cut[at + 1] == 'x' && std::isxdigit(cut[at + 2]) && std::isxdigit(cut[at + 3])) << cut;
            }
            ASSERT_LE(QString::fromStdString(cut).size(), qsizetype(longest)) << cut;
            ASSERT_EQ(QString::fromUtf8(cut.data(), qsizetype(cut.size())).toStdString(), cut) << "valid UTF-8";
        }
    }
    // Only the ends of a huge text are looked at.
    const std::string huge = "start" + std::string(64 << 20, '\x01') + "end";
    const std::string cutHuge = vcl::printable(huge, 40);
    EXPECT_TRUE(cutHuge.starts_with("start\\x01")) << cutHuge;
    EXPECT_TRUE(cutHuge.ends_with("\\x01end")) << cutHuge;
}

TEST(StandardError, ALineIsWrittenPrintableAndShortWithOneLineEnd)
{
    ::testing::internal::CaptureStderr();
    vcl::tellStandardError("vivarido: a\nb: \x1B[2J" + std::string(5000, 'z'));
    const std::string written = ::testing::internal::GetCapturedStderr();

    EXPECT_TRUE(written.starts_with("vivarido: a\\x0Ab: \\x1B[2Jzzz")) << written.substr(0, 40);
    EXPECT_TRUE(written.ends_with("zzz\n"));
    EXPECT_EQ(written.find('\n'), written.size() - 1);
    EXPECT_EQ(QString::fromStdString(written).size(), qsizetype(vcl::kLongestErrorLine + 1));
}

// Qt's warnings may quote a name from outside; they keep Qt's form and become plain characters too.
TEST(StandardError, QtsOwnMessagesAreWrittenPrintable)
{
    static const QLoggingCategory category("vivarido.test");
    const QtMessageHandler earlier = qInstallMessageHandler(nullptr);
    vcl::tellQtMessagesOnStandardError();
    ::testing::internal::CaptureStderr();
    qWarning("no such bus name: %s", "a\x1B]0;title\x07" "b\nc");
    qCWarning(category, "%s", "\x1B[2J");
    const std::string written = ::testing::internal::GetCapturedStderr();
    qInstallMessageHandler(earlier);

    EXPECT_EQ(written, "no such bus name: a\\x1B]0;title\\x07b\\x0Ac\nvivarido.test: \\x1B[2J\n");
}

}  // namespace
