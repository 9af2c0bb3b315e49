// burstpane's entry point: hands the program to the runtime.
#include "program.h"

int main(int argc, char** argv) { return forms::run(burstpane::program, argc, argv); }
