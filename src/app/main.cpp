#include "core/forms/program.h"

int main(int argc, char *argv[])
{
    return remit::runProgram(argc, argv);
}
