// vanta: the headless player (see `vanta --help`).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "api.h"
#include "player.h"
#include "run_control.h"

namespace {

// Parses the arguments, then runs the game. ParseArgs returns no options for a help request as
// well as for an error, so help must be tested first or it would end as a usage error.
int RunCommand(const std::vector<std::string>& args) {
    std::string error;
    bool help = false;
    std::optional<vanta::player::Options> o = vanta::player::ParseArgs(args, error, help);
    if (help) {
        std::fputs(vanta::player::HelpText().c_str(), stdout);
        return 0;
    }
    if (!o) {
        std::fprintf(stderr, "vanta: %s\nTry 'vanta --help'.\n", error.c_str());
        return 2;
    }
    o->showProgress = isatty(STDERR_FILENO) != 0;
    // Installed before Run, whose frame loop polls StopSignal to end and clean up.
    vanta::player::InstallStopSignals();
    return vanta::player::Run(*o);
}

int HelpCommand(const std::vector<std::string>&) {
    std::fputs(vanta::player::HelpText().c_str(), stdout);
    return 0;
}

// The subcommands; each gets the whole argument list, its own name first.
struct Command {
    std::string_view name;
    int (*run)(const std::vector<std::string>& args);
};

// Searched from the top by exact name; the return value of the chosen function becomes the exit
// status.
constexpr Command kCommands[] = {
    {"run", &RunCommand},
    {"new", &vanta::player::New},
    {"api", &vanta::player::RunApi},
    {"help", &HelpCommand},
    {"--help", &HelpCommand},
    {"-h", &HelpCommand},
};

}  // namespace

int main(int argc, char** argv) {
    // Drops the program name, so args[0] is the subcommand that the handlers expect there.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs("vanta: missing command\nTry 'vanta --help'.\n", stderr);
        return 2;
    }
    for (const Command& c : kCommands)
        if (args[0] == c.name) return c.run(args);
    std::fprintf(stderr, "vanta: unknown command '%s'\nTry 'vanta --help'.\n", args[0].c_str());
    return 2;
}
