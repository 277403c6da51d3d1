// The test tool TSC, started with "last.xml" in the output directory.
#include "TestTools.h"

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return TestTools::runTool(TestTools::Tool::Coverage, arguments);
}
