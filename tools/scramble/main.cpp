// scramble [--unscramble] [--pass PHRASE] IN OUT: scrambles a resource file so that the game's decrypting file
// layer reads it back plain, or turns a scrambled file back into its plain bytes. The pass phrase defaults to this
// build's setting. This hides content from casual eyes only; it is no protection.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/FileUtils.h"
#include "kit/crypto/QMDecryptFileUtils.h"
#include "kit/crypto/ScrambleSettings.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: scramble [--unscramble] [--pass PHRASE] IN OUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool unscramble = false;
    std::string pass = kit::build::kScramblePassPhrase;
    std::string in;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--unscramble") == 0) {
            unscramble = true;
        } else if (std::strcmp(argv[i], "--pass") == 0 && i + 1 < argc) {
            pass = argv[++i];
        } else if (in.empty()) {
            in = argv[i];
        } else if (out.empty()) {
            out = argv[i];
        } else {
            return usage();
        }
    }
    if (in.empty() || out.empty()) {
        return usage();
    }
    if (pass.empty()) {
        std::fprintf(stderr, "scramble: the pass phrase must not be empty\n");
        return 2;
    }
    std::ifstream file(in, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "scramble: cannot read %s\n", in.c_str());
        return 1;
    }
    std::ostringstream buffer;
    buffer << file.rdbuf();
    std::string data = buffer.str();

    kit::ScrambleTable table(pass);
    if (unscramble) {
        if (!table.unscramble(data)) {
            std::fprintf(stderr, "scramble: %s is not scrambled (no trailer)\n", in.c_str());
            return 1;
        }
    } else {
        if (kit::ScrambleTable::hasTrailer(data)) {
            std::fprintf(stderr, "scramble: %s is scrambled already\n", in.c_str());
            return 1;
        }
        table.scramble(data);
    }
    if (!engine::FileUtils::writeFileAtomically(out, data)) {
        std::fprintf(stderr, "scramble: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
