// The program's command line, after the conventions of Linux programs: -h/--help and --version answer on
// standard output without starting the player, an unknown option is refused with exit status 2, and "--"
// ends the options. Every other argument names a file, folder or playlist to open, except the session
// manager's "-session ID", which is accepted and ignored.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct CommandLine {
    enum class Request { Play, Help, Version, Refused };
    Request request = Request::Play;
    // What to open, in the order given.
    std::vector<std::string> names;
    // Why the command line was refused, as getopt words it: "unrecognized option '--x'".
    std::string refusal;
};

// `arguments` are those after the program's name. Options may come anywhere before "--"; the first of
// them that asks for help or the version, or that is not known, decides. A long option may be shortened
// as long as it stays unambiguous. A lone "-" is a name.
CommandLine readCommandLine(const std::vector<std::string>& arguments);

// Answers a request that needs no player (help, the version, a refusal) on `out` or `err` and gives the
// exit status: 0, 1 when the answer could not be written, 2 for a refusal. Nothing for Play.
std::optional<int> answerWithoutPlayer(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

}  // namespace desktop
