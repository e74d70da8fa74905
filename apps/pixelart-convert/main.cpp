/*
 * Passes the arguments on without argv[0] and returns runCommandLine's exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "ConvertTool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return convert::runCommandLine(args, std::cout, std::cerr);
}
