// main.cpp -- the entry of each program; everything else is in rtcore and the program's scene
#include "shell/shell.h"

int main()
{
    return runProgram();
}
