#pragma once
// Runs the svcfg program (SVCFG_PATH) in a work folder, its output through
// files there, as a user's shell would.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace sv::test {

struct SvcfgResult {
    int code; // exit status, -1 when it did not exit
    std::string out, err;
};

inline std::string slurp(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// `args` as a shell would split them.
inline SvcfgResult runSvcfgIn(const std::filesystem::path& dir, const std::string& args)
{
    const std::string cmd = "cd '" + dir.string() + "' && '" SVCFG_PATH "' " + args + " > out.txt 2> err.txt";
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out.txt"), slurp(dir / "err.txt")};
}

} // namespace sv::test
