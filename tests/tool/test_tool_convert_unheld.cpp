// xqscript convert into an encoding that cannot hold a text of the script: refused, no output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_runner.h"

using xqtool::ExpectRuns;
using xqtool::RunTool;
using xqtool::ScratchDir;

namespace {

TEST(ToolConvert, TextTheEncodingCannotHoldIsRefused) {
    ScratchDir dir;
    const std::string in = dir.Write("in.txt",
                                     "// encoding=\"UTF-8\"\n"
                                     ":cfg-nepara:{neid=1};\n"
                                     ":cfg-nepara:{neid=2,\n name=\"caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd\"};\n");
    const std::string out = dir.Path() + "/out.txt";
    auto run = RunTool({"convert", in, "-o", out, "--encoding", "ISO8859-1"});
    EXPECT_EQ(run.rc, 1);  // reported at the start of the command, line 3
    EXPECT_NE(run.err.find(in + ":3:1: error: the text \"caf\xc3\xa9 \xe4\xbd\xa0\xe5\xa5\xbd\" cannot be written in "
                                "ISO8859-1"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(e.path().filename().string().find(".xqtmp-"), std::string::npos) << e.path();

    // Encodings that hold every text convert as before.
    ExpectRuns({
        {"GBK holds both", {"convert", in, "-o", dir.Path() + "/gbk.txt", "--encoding", "GBK"}, 0, "*"},
        {"UTF-8 holds both", {"convert", in, "-o", dir.Path() + "/utf8.txt", "--encoding", "UTF-8"}, 0, "*"},
    });
}

}  // namespace
