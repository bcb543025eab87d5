/*
 * Passes the arguments after the program name to run and turns an escaping exception into exit
 * code 1.
 */
#include "cli/Run.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    try {
        return viralon::cli::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "viralon-convert: internal error: " << error.what() << '\n';
        return 1;
    }
}
