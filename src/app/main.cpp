#include "app/KolvenaStartup.h"

int main(int argc, char** argv)
{
    return RunKolvena(argc, argv);
}
