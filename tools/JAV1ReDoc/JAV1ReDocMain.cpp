// The Java analyser the analysis shell starts with "last.xml" in the
// output directory.
#include "JavaRun.h"

#include <QFileInfo>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The language's definition files lie in this program's own folder
    // (JAV1ReDoc below the tool root).
    const QFileInfo program(QString::fromLocal8Bit(argv[0]));
    return Java::runAnalyser(arguments, {program.absolutePath()});
}
