// The command line read as the program reads it: options, names, "--", and what is refused.
#include "desktop/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Request = desktop::CommandLine::Request;

// One command line and all that must be read from it. In the table names is filled only for Play
// and refusal only for Refused, so each row also checks that nothing is left over in the other
// fields.
struct Case {
    // Without the program's own name: the first element is already an option or a name.
    std::vector<std::string> arguments;
    Request request;
    std::vector<std::string> names;
    // The bare message; answerWithoutPlayer() puts "vivarido: " before it and the hint about
    // --help after it.
    std::string refusal;
};

TEST(CommandLine, OptionsNamesAndRefusals)
{
    const Case cases[] = {
        {{}, Request::Play, {}, ""},
        {{"a.mp3", "music", "list.msl"}, Request::Play, {"a.mp3", "music", "list.msl"}, ""},
        {{"--help"}, Request::Help, {}, ""},
        {{"-h"}, Request::Help, {}, ""},
        {{"a.mp3", "--help", "b.mp3"}, Request::Help, {}, ""},  // options anywhere before "--"
        {{"--version"}, Request::Version, {}, ""},
        {{"--vers"}, Request::Version, {}, ""},  // shortened, still unambiguous
        {{"--help", "--version"}, Request::Help, {}, ""},  // the first decides
        {{"--version", "--bogus"}, Request::Version, {}, ""},
        {{"--bogus", "--help"}, Request::Refused, {}, "unrecognized option '--bogus'"},
        {{"-x"}, Request::Refused, {}, "invalid option -- 'x'"},
        {{"-xh"}, Request::Refused, {}, "invalid option -- 'x'"},
        // What the terminal would take for its own commands is shown, not sent.
        {{"--\x1B]0;owned\x07"}, Request::Refused, {}, "unrecognized option '--\\x1B]0;owned\\x07'"},
        {{"-\x1B[2J"}, Request::Refused, {}, "invalid option -- '\\x1B'"},
        {{"--help=yes"}, Request::Refused, {}, "option '--help' doesn't allow an argument"},
        {{"--"}, Request::Play, {}, ""},
        {{"--", "--help", "-h", "--"}, Request::Play, {"--help", "-h", "--"}, ""},
        {{"a.mp3", "--", "-x.mp3"}, Request::Play, {"a.mp3", "-x.mp3"}, ""},
        {{"-", ""}, Request::Play, {"-", ""}, ""},  // a lone dash and an empty name are names
        // A session manager restoring the desktop: the option and its value are not names.
        {{"-session", "10d1c2-0001", "a.mp3"}, Request::Play, {"a.mp3"}, ""},
        {{"-session"}, Request::Refused, {}, "option requires an argument -- 'session'"},
        {{"--", "-session", "x"}, Request::Play, {"-session", "x"}, ""},
    };
    for (const auto& c : cases) {
        // The brackets keep empty arguments visible when a case fails: a lone dash and an empty
        // name show as "[-] [] ".
        std::string shown;
        for (const auto& argument : c.arguments)
            shown += "[" + argument + "] ";
        SCOPED_TRACE(shown);
        const desktop::CommandLine line = desktop::readCommandLine(c.arguments);
        EXPECT_EQ(line.request, c.request);
        EXPECT_EQ(line.names, c.names);
        EXPECT_EQ(line.refusal, c.refusal);
    }
}

// What a stream received, read back from its start.
std::string contents(std::FILE* stream)
{
    // Reading would otherwise start where the writing stopped and find nothing. It also lets the
    // same stream be read twice, as the check of standard output does for its failure message.
    std::rewind(stream);
    std::string text;
    // The character stays an int until it has been compared, so that a byte 0xFF is not taken for
    // EOF.
    for (int c = std::fgetc(stream); c != EOF; c = std::fgetc(stream))
        text += static_cast<char>(c);
    return text;
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

TEST(CommandLine, AnswersWithoutThePlayerGoToTheirStreamWithTheirExitStatus)
{
    const struct {
        std::vector<std::string> arguments;
        // No value means that the command line is one for the player, and the program goes on to
        // start it.
        std::optional<int> status;
        const char* out;  // the start of what standard output receives
        // The whole of what standard error receives, not just its start.
        const char* err;
    } cases[] = {
        {{"--help"}, 0, "Usage: vivarido [OPTION]... [FILE | FOLDER | PLAYLIST.msl]...\n", ""},
        {{"--version"}, 0, "vivarido " VIVARIDO_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "vivarido: unrecognized option '--bogus'\nTry 'vivarido --help' for more information.\n"},
        {{"a.mp3"}, std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        // A temporary file can be written and then read back through the same stream, and closing
        // it removes it.
        File out(std::tmpfile(), &std::fclose), err(std::tmpfile(), &std::fclose);
        ASSERT_TRUE(out && err);
        EXPECT_EQ(desktop::answerWithoutPlayer(desktop::readCommandLine(c.arguments), out.get(), err.get()), c.status);
        // Finding the text at position 0 means that the output starts with it; the help goes on
        // after its usage line.
        EXPECT_EQ(contents(out.get()).rfind(c.out, 0), 0u) << contents(out.get());
        EXPECT_EQ(contents(err.get()), c.err);
    }
}

TEST(CommandLine, HelpThatCannotBeWrittenIsAFailure)
{
    // The device opens like any file, but each write to it fails for lack of space. Standard I/O
    // buffers a short text, so the failure may show only when the stream is flushed: the status
    // can be 1 only if the answer is flushed and the result looked at before returning.
    File full(std::fopen("/dev/full", "w"), &std::fclose);
    File err(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(full && err);
    EXPECT_EQ(desktop::answerWithoutPlayer(desktop::readCommandLine({"--help"}), full.get(), err.get()), 1);
    EXPECT_EQ(contents(err.get()), "vivarido: write error: No space left on device\n");
}

}  // namespace
