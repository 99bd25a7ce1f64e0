// vanta: the headless player (see `vanta --help`).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api.h"
#include "player.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "api") return vanta::player::RunApi(args);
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
    return vanta::player::Run(*o);
}
