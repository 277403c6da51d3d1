#pragma once
// The Java analyser's model of one source: its types, methods, calls,
// decisions, file and database accesses and the rule violations found,
// as the tree-sitter grammar of Java gives them.

#include "ToolRuntime.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace Java {

// The rules this analyser checks, in the order of the examples' rules
// file; RuleInput (a source that is not Java or holds syntax errors) is
// always reported.
enum Rule {
    RuleInput = 0,
    RuleEmptyCatch,
    RuleCatchGeneric,
    RulePublicField,
    RuleLongMethod,
    RuleNoSerialVersion,
    RuleSystemOut,
    RuleEqualsNoHashCode,
    RuleCount
};
// 1 problem, 2 deficiency, 3 warning.
int levelOf(int rule);
QString ruleText(int rule);

struct Violation
{
    int rule;
    int firstLine, lastLine;
    QString detail;
};

struct Call
{
    int line;
    QString text;   // as written: "repository.save", "new OrderDao"
};

struct Decision
{
    int line;
    int depth;      // 1 = directly in the method
    QString keyword;
    QString text;
};

struct Access
{
    int line;
    QString kind;       // "Database", "File", "Stream" or the function table's word
    QString operation;  // the call or creation, with its first string argument
    QString method;     // the enclosing method
};

struct Param
{
    QString name;
    QString type;   // as written
};

struct Method
{
    QString name;
    int type = -1;  // index of the declaring type
    int line = 0, lastLine = 0;
    QString signature;      // the declaration up to its body, on one line
    QString returnType;     // empty for constructors
    std::vector<Param> params;
    bool isPublic = false, isStatic = false, isConstructor = false;
    int statements = 0, cyclomatic = 1, nesting = 0;
    std::vector<Call> calls;
    QSet<QString> fieldsUsed;   // fields of its class named in its body (for cohesion)
};

struct Field
{
    QString name, type;
    int line = 0;
    bool isPublic = false, isStatic = false, isFinal = false;
    QString declaration;    // the declaration on one line
};

struct Type
{
    QString kind;           // "class", "interface", "enum", "record", "annotation", "anonymous"
    QString name;           // simple name ("" for anonymous)
    QString qualifiedName;  // package + outer types + name
    int line = 0, lastLine = 0;
    int outer = -1;         // enclosing type, -1 for a top-level type
    bool isPublic = false, isStatic = false, isAbstract = false;
    QString header;         // the declaration up to its body, on one line
    QString superclass;
    QStringList interfaces;
    std::vector<Field> fields;
    std::vector<int> methods;
    QSet<QString> typeRefs; // other types named inside
};

struct LineCounts
{
    int lines = 0, code = 0, comment = 0, blank = 0;
};

struct Source
{
    QString package;
    std::vector<std::pair<int, QString>> imports;   // line, imported name
    std::vector<Type> types;
    std::vector<Method> methods;
    std::vector<Decision> decisions;
    std::vector<Access> accesses;
    std::vector<Violation> violations;   // all found; the job's ticks apply when reported
    LineCounts counts;
    int statements = 0;
    int syntaxErrors = 0;
    bool failed = false;    // not analysable: binary, not Java, too large
    QString problem;        // what was wrong, for the log
    QStringList notes;      // input remarks for the log (byte order mark, syntax errors)
    QStringList lines;      // the source's lines as read, for the reports
};

// Function table entries ("java.sql.Statement.execute  Database access"):
// the qualified name and the kind of access it stands for.
struct FunctionTable
{
    struct Entry
    {
        QString qualified, simple, owner, kind;
    };
    std::vector<Entry> entries;
    static FunctionTable fromLines(const QStringList &lines);
};

// Set (non-zero) by another thread to cancel a parse under way.
using CancelFlag = const size_t *;

// The bytes of a file as Java source: a byte order mark removed (UTF-8 or
// UTF-16), text that is not UTF-8 read in the code page, Unicode escapes
// outside line ends translated. Empty problem when it looks like text.
struct DecodedText
{
    QByteArray utf8;
    bool byteOrderMark = false;
    bool binary = false;
};
DecodedText decodeSource(const QByteArray &bytes);

// List, Set, Collection, Stream and their kin: a type argument in an array.
bool isCollectionName(const QString &base);

// The analysis of one source file's bytes. A source that is no Java comes
// back failed with its deficiency; only a cancel raises (Cancelled).
struct Cancelled
{
};
Source analyse(const QByteArray &bytes, const FunctionTable &table = {}, CancelFlag cancel = nullptr);

} // namespace Java
