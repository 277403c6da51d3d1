// The search program the re-documentation shell starts with "last.xml" in
// the output directory (run type 6).
#include "Search.h"

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return Search::runSearch(arguments);
}
