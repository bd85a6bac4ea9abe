/*
 * Hands the command line to Module1::main and returns its exit code.
 */
#include "gui/app/Module1.h"

int main(int argc, char** argv) {
    return Module1::main(argc, argv);
}
