// "v3d compile" and "v3d decompile"; see text.h.
#include "tools/v3d/text.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine3d/effect_text.h"
#include "engine3d/scene_file.h"
#include "tools/common/tool.h"

int V3dConvertProject(int argc, char** argv) {
    const bool compile = std::string(argv[1]) == "compile";
    std::string in, out;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-o") {
            out = ToolValue(argc, argv, &i);
        } else if (word == "--help" || word == "-h") {
            // The common handler gets a copy of i, so whatever it consumes does not move this
            // loop. The picture it may fill is thrown away.
            int at = i;
            ToolPicture unused;
            ToolCommonSwitch(argc, argv, &at, &unused);
        } else if (!word.empty() && word[0] == '-') {
            ToolUsage(std::string(argv[1]) + " does not take " + word);
        } else if (in.empty()) {
            in = word;
        } else {
            ToolUsage("more than one project: " + in + " and " + word);
        }
    }
    // These checks run after the loop, so an unknown switch or a second operand is reported first.
    if (in.empty()) ToolUsage(std::string(argv[1]) + " needs a project file");
    if (out.empty())
        ToolUsage(std::string(argv[1]) + " needs -o " + (compile ? "PROJECT.zex" : "PROJECT.toml"));

    std::string bytes, error;
    if (compile) {
        EffectText text;
        if (EffectCompileFile(in, &text, &error) != 0) ToolFail(error);
        bytes = text.bytes;
        // The compiled bytes carry no music, so the named file is only reported.
        if (!text.music.empty())
            std::fprintf(stderr,
                         "v3d: note: the binary form holds no music; play it with -music %s\n",
                         text.music.c_str());
    } else {
        std::ifstream file(in, std::ios::binary);
        if (!file) ToolFail(in + ": cannot be read");
        const std::string binary((std::istreambuf_iterator<char>(file)),
                                 std::istreambuf_iterator<char>());
        if (EffectDecompile(binary, in, &bytes, &error) != 0) ToolFail(error);
    }
    if (SceneWriteWhole(out.c_str(), bytes) != 0) ToolFail("cannot write " + out);
    std::printf("%s -> %s\n", in.c_str(), out.c_str());
    return 0;
}
