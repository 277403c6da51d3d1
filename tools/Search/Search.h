#pragma once
// The search program of the re-documentation kinds: where a program,
// copybook, data item, paragraph, class or method the job names is defined
// and where it is used, across the job's COBOL and Java sources, into
// "Search.txt" in the output directory.

#include "ToolRuntime.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace Search {

// The exit statuses every "last.xml" program shares.
using enum ToolRuntime::ExitCode;

enum class Kind { Program, Copybook, DataItem, Paragraph, Class, Method };

// The job's "SearchType": a settings code (PROG, COPY, DATA, PARA, CLAS,
// METH) or a name ("Program", "Data item", ...). False when unknown.
bool kindOf(const QString &searchType, Kind &kind);
QString kindName(Kind kind);

struct Hit
{
    bool definition;   // else a use
    int line;
    QString what;      // "PROGRAM-ID", "CALL", "PERFORM", "class", "call", ...
    QString text;      // the source line, trimmed
};

// The hits of one source text. java: the file is Java, else COBOL.
std::vector<Hit> searchSource(const QByteArray &bytes, bool java, Kind kind, const QString &name,
                              const QString &fileBaseName);

// The whole program: arguments without the program name.
int runSearch(const QStringList &arguments);

} // namespace Search
