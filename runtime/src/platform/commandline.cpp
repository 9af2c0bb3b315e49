// The command line: --help, -h and --version answer without a display; anything else is ignored.
#include "commandline.h"

#include <cstdio>
#include <cstring>

#include "../values/messages.h"
#include "stderr.h"

namespace forms::detail {

namespace {

bool given(int argc, char** argv, std::initializer_list<const char*> options) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : options)
            if (argv[i] && std::strcmp(argv[i], option) == 0) return true;
    return false;
}

// A write that fails (a full disk, a pipe closed at the other end) is an error, as for any GNU
// program.
int written(const char* program) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    writeLine(program, message("commandline", "cannot write to standard output"));
    return 1;
}

}  // namespace

int answerCommandLine(const Program& program, int argc, char** argv) {
    if (given(argc, argv, {"--help", "-h"})) {
        std::printf(
            "Usage: %s\n%s.\n\n"
            "It takes no options but these two, and ignores any other argument.\n"
            "  -h, --help     show this help and exit\n"
            "      --version  show the version and exit\n\n"
            "The date and time follow the locale (LC_ALL, LC_TIME, LANG).\n"
            "See %s(%d) for more.\n",
            program.name, program.summary, program.name, program.manualSection);
        return written(program.name);
    }
    if (given(argc, argv, {"--version"})) {
        std::printf("%s (deskforms) %s\n", program.name, FORMS_VERSION);
        return written(program.name);
    }
    // Qt would act on its own options (-platform, -platformpluginpath, -stylesheet, -display...),
    // so it is given only the program's name.
    if (argc > 1) writeLine(program.name, message("commandline", "takes no command-line arguments; ignoring them"));
    return -1;
}

}  // namespace forms::detail
