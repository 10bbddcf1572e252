// The headless runner: plays Prowl at a fixed frame time without a window (see --help).

#include <iostream>
#include <string>
#include <vector>

#include "app/headless/Runner.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    int rc = prowl::headless::runProwl(args, std::cout, std::cerr);
    std::cout.flush();
    return rc;
}
