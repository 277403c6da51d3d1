// The pre-scanner the shell starts with "last.xml" in the output directory
// (run type 3); it leaves its proposed word list in "functab.wrl".
#include "PreScan.h"

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return PreScan::runPreScan(arguments);
}
