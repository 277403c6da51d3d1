// The document scanner the statistics kind starts with "last.xml" in the
// output directory; started as CHNGScan or TIMEScan (links to this program)
// it scans change requests or time sheets.
#include "DocScan.h"

#include <QFileInfo>

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The language's word list "Functab.<code>" lies beside the name the
    // program was started under.
    const QFileInfo program(QString::fromLocal8Bit(argv[0]));
    return DocScan::runScanner(program.fileName(), arguments, {program.absolutePath()});
}
