// Runs the installed xqscript with arguments and standard input; captures both outputs.
#pragma once

#include <string>
#include <vector>

namespace xqtool {

struct Run {
    int rc = -1;
    std::string out;
    std::string err;
};

// `args` are passed as they are (no shell); `input` is written to standard input.
Run RunTool(const std::vector<std::string>& args, const std::string& input = "");

std::string Example(const std::string& name);
std::string ToolRoot();

}  // namespace xqtool
