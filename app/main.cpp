/*
 * Parses the command line, builds the app and runs it, giving the shell an exit code: 2 for bad
 * arguments, 1 for a failed build, 0 after help, otherwise what Run returns.
 */
#include <iostream>
#include <string>
#include <vector>

#include "app/App.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    App::Options options;
    std::string error;
    if (!App::ParseArguments(args, options, &error)) {
        std::cerr << "veyra-arena: " << error << "\n" << App::Usage();
        return 2;
    }
    if (options.help) {
        std::cout << App::Usage();
        return 0;
    }
    App app;
    if (!app.Build(options, &error)) {
        std::cerr << "veyra-arena: " << error << "\n";
        return 1;
    }
    return app.Run(std::cout, std::cerr);
}
