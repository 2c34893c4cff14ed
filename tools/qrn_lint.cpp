// qrn-lint <data folder>: checks the made game data and fails the build on any
// finding, printing one line per finding. Rules so far: the render-methods file
// defines every method the engine looks up, each chain ending in fixed function.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/lib/render_method_check.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qrn-lint <data folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    const std::string methods = root + "/data/d3d/render_methods.txt";
    const std::vector<std::string> findings = qrn::tools::check_render_methods_file(methods);
    for (const std::string& finding : findings) std::fprintf(stderr, "qrn-lint: %s: %s\n", methods.c_str(), finding.c_str());
    return findings.empty() ? 0 : 1;
}
