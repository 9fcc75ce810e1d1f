// The command line read and, where no player is needed, answered.
#include "desktop/CommandLine.h"

#include "platform/vcl/StandardError.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace desktop {
namespace {

// Separate text from kLongOptions and the parser: an option added there shows up in the help only
// once it is written in here too.
constexpr char kUsage[] =
    "Usage: vivarido [OPTION]... [FILE | FOLDER | PLAYLIST.msl]...\n"
    "Play music files, folders of them and playlists, one song after another.\n"
    "\n"
    "A FILE is added to the end of the playlist, and the first file named starts playing.\n"
    "A FOLDER adds the songs in it and in all its subfolders: its own songs first, then\n"
    "each subfolder's, in the order a file manager shows (2 before 10).\n"
    "A playlist file (.msl) replaces the list, as File > Open does.\n"
    "Another player's playlist (.m3u, .m3u8, .pls) adds the files it names.\n"
    "Names that cannot be found are reported on standard error and skipped.\n"
    "When a player already runs on this desktop, it is given the names and this start ends;\n"
    "without names, the running player's window is shown.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and the licence, and exit\n"
    "  --             end the options: every argument after it is a name,\n"
    "                 even one that starts with a dash\n"
    "  -session ID    given by the desktop's session manager when it starts the player\n"
    "                 again at login; ignored\n"
    "\n"
    "Exit status: 0 after Quit, or when a running player took over; 1 when the player\n"
    "could not start; 2 for a command line it does not understand.\n";

constexpr char kVersion[] =
    "vivarido " VIVARIDO_VERSION "\n"
    "Copyright (C) 2026 Vivarido developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// `name` is held without its leading dashes, because readLongOption cuts them off before it
// compares.
struct LongOption {
    std::string_view name;
    CommandLine::Request request;
};
constexpr LongOption kLongOptions[] = {
    {"help", CommandLine::Request::Help},
    {"version", CommandLine::Request::Version},
};

// Starts from a fresh CommandLine, so names collected before the bad option are dropped and
// `names` is empty in a refusal.
CommandLine refused(std::string why)
{
    CommandLine line;
    line.request = CommandLine::Request::Refused;
    line.refusal = std::move(why);
    return line;
}

// "--name" or "--name=value", with `name` written out or shortened.
CommandLine readLongOption(std::string_view argument)
{
    // Without a '=', find gives npos, and npos - 2 is still a count far past the end, so substr
    // takes the whole rest. "--help=x" has its '=' at 6, which leaves 4 characters: "help". "--=x"
    // leaves an empty name, which every option starts with, so it ends as ambiguous.
    const std::string_view given = argument.substr(2, argument.find('=') - 2);
    const LongOption* found = nullptr;
    int candidates = 0;
    for (const auto& option : kLongOptions) {
        // A name written in full wins at once and resets the count, so an option whose name begins
        // another option's name can still be given.
        if (option.name == given) {
            found = &option;
            candidates = 1;
            break;
        }
        // "--v" matches only "version" and is taken.
        if (option.name.starts_with(given)) {
            found = &option;
            ++candidates;
        }
    }
    if (candidates == 0)
        return refused("unrecognized option '" + vcl::shownName(argument) + "'");
    if (candidates > 1)
        return refused("option '" + vcl::shownName(argument) + "' is ambiguous");
    // Even an empty value, as in "--help=", is refused. The message gives the full name, so
    // "--he=x" is answered with '--help'.
    if (argument.find('=') != std::string_view::npos)
        return refused("option '--" + std::string(found->name) + "' doesn't allow an argument");
    CommandLine line;
    line.request = found->request;
    return line;
}

// The flush is part of the answer: short text can sit in the stream's buffer, and a full disc
// shows only when it is written out. On failure errno is left for the caller to report.
bool write(std::FILE* stream, const char* text)
{
    return std::fputs(text, stream) >= 0 && std::fflush(stream) == 0;
}

}  // namespace

CommandLine readCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    bool options = true;
    for (auto at = arguments.begin(); at != arguments.end(); ++at) {
        const std::string& argument = *at;
        // After "--" every argument lands here, a second "--" included. An empty argument does not
        // start with a dash, so it is a name as well.
        if (!options || argument == "-" || !argument.starts_with('-')) {
            line.names.push_back(argument);
        } else if (argument == "--") {
            options = false;
        } else if (argument == "-session") {
            // A desktop that saved its session starts the player again this way; the player has no state of
            // its own to restore beyond the remembered playlist, which it offers anyway.
            if (++at == arguments.end())
                return refused("option requires an argument -- 'session'");
        } else if (argument.starts_with("--")) {
            return readLongOption(argument);
        } else {
            // A cluster of short options: only -h is known.
            const char letter = argument[1];
            // There is a character after the dash, since a lone "-" was taken as a name above.
            // Only this first letter counts: "-hx" gives the help, "-xh" is refused.
            if (letter != 'h')
                return refused("invalid option -- '" + vcl::shownName(std::string_view(&argument[1], 1)) + "'");
            // Returns at once, so a wrong option further on goes unnoticed: "-h --bogus" shows the
            // help.
            line.request = CommandLine::Request::Help;
            line.names.clear();
            return line;
        }
    }
    // Reached only with the request still Play; `names` may be empty, which is a plain start.
    return line;
}

// An empty result tells the caller to go on and start the player; a number is the status to exit
// with.
std::optional<int> answerWithoutPlayer(const CommandLine& commandLine, std::FILE* out, std::FILE* err)
{
    const char* text = nullptr;
    switch (commandLine.request) {
    case CommandLine::Request::Play:
        return std::nullopt;
    case CommandLine::Request::Refused:
        // A refusal leaves `out` untouched, so output piped elsewhere gets no error text, and its
        // status stays 2 even if this line cannot be written.
        std::fprintf(err, "vivarido: %s\nTry 'vivarido --help' for more information.\n",
                     commandLine.refusal.c_str());
        return 2;
    case CommandLine::Request::Help:
        text = kUsage;
        break;
    case CommandLine::Request::Version:
        text = kVersion;
        break;
    }
    // Help written into a full disc has not been given.
    if (!write(out, text)) {
        std::fprintf(err, "vivarido: write error: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace desktop
