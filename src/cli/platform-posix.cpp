#include "platform.h"

void prepareStandardStreams() {}

std::vector<std::string> utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }
