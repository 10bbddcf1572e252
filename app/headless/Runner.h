#pragma once
// The runner program as a function, so tests run it the way a person does: the command
// line in, the output and the exit status out.
//
// Exit status: 0 a run that played out (whatever its outcome); 2 a bad option, a bad input
// script or watch list, a log file that cannot be written, or a scripted event that could
// not be carried out when it was due; 3 content that does not load; 4 a run in which a write
// of the stores failed; 5 no data folder to run in, or another copy of the game holds it.

#include <iosfwd>
#include <string>
#include <vector>

namespace prowl::headless {

// `args` without the program name. Progress lines go to stdout unless --quiet.
int runProwl(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace prowl::headless
