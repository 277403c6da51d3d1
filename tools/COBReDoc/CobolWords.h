#pragma once
// Looking up the words of a source: Qt's string hash costs more than the rest
// of a token's analysis, so the analyser hashes its words with FNV-1a over
// the UTF-16 units, cheap for words of a few characters, and numbers the
// reserved words it tests for.

#include <QString>

#include <initializer_list>
#include <iterator>
#include <vector>

namespace Cobol {

inline quint64 wordHash(QStringView s)
{
    quint64 h = 14695981039346656037ull;
    for (const QChar c : s)
        h = (h ^ c.unicode()) * 1099511628211ull;
    return h;
}

// The words the analyser looks for, each with a number (0: none of them).
// A token carries the number of its text, looked up once per distinct text
// of a file, so testing a token for a word is one integer comparison.
inline constexpr const char *kWords[] = {
    "", "*", "**", "+", "-", ".", "/", "<", "<=", "=", ">", ">=", "ACCEPT", "ADD", "ADDRESS", "ADVANCING", "AFTER",
    "ALL", "ALLOCATE", "ALPHABETIC", "ALPHABETIC-LOWER", "ALPHABETIC-UPPER", "ALSO", "ALTER", "AND", "ANY", "ARE",
    "AT", "B", "BEFORE", "BINARY", "BLANK", "BX", "BY", "CALL", "CANCEL", "CBL", "CD", "CHARACTERS", "CICS", "CLOSE",
    "COMMIT", "COMP", "COMP-1", "COMP-2", "COMP-3", "COMP-4", "COMP-5", "COMPUTATIONAL", "COMPUTE", "CONTENT",
    "CONTINUE", "CONVERTING", "COPY", "CORR", "CORRESPONDING", "COUNT", "DATA", "DATE", "DAY", "DECLARATIVES",
    "DELETE", "DELIMITED", "DELIMITER", "DEPENDING", "DISABLE", "DISPLAY", "DIVIDE", "DIVISION", "DLI", "DOWN",
    "EJECT", "ELSE", "ENABLE", "END", "END-ACCEPT", "END-ADD", "END-CALL", "END-COMPUTE", "END-DELETE",
    "END-DISPLAY", "END-DIVIDE", "END-EVALUATE", "END-EXEC", "END-IF", "END-INVOKE", "END-JSON", "END-MULTIPLY",
    "END-OF-PAGE", "END-PERFORM", "END-READ", "END-RECEIVE", "END-RETURN", "END-REWRITE", "END-SEARCH", "END-START",
    "END-STRING", "END-SUBTRACT", "END-UNSTRING", "END-WRITE", "END-XML", "ENTRY", "ENVIRONMENT", "EOP", "EQUAL",
    "EQUALS", "ERROR", "EVALUATE", "EXCEPTION", "EXEC", "EXECUTE", "EXHIBIT", "EXIT", "EXTEND", "EXTERNAL", "FALSE",
    "FD", "FILE", "FIRST", "FLOAT-LONG", "FLOAT-SHORT", "FOREVER", "FREE", "FROM", "FUNCTION", "FUNCTION-POINTER", "G",
    "GENERATE", "GIVING", "GLOBAL", "GO", "GOBACK", "GREATER", "HANDLE", "HIGH-VALUE", "HIGH-VALUES", "I-O", "ID",
    "IDENTIFICATION", "IF", "IN", "INCLUDE", "INDEX", "INITIAL", "INITIALIZE", "INITIATE", "INPUT", "INSPECT",
    "INTO", "INVALID", "INVOKE", "IS", "JSON", "JUST", "JUSTIFIED", "KEY", "LEADING", "LENGTH", "LESS", "LINE",
    "LINES", "LINK", "LINKAGE", "LOCAL-STORAGE", "LOCK", "LOW-VALUE", "LOW-VALUES", "MERGE", "MOVE", "MULTIPLY", "N",
    "NATIONAL", "NEGATIVE", "NEXT", "NO", "NOT", "NULL", "NULLS", "NUMERIC", "NX", "OCCURS", "OF", "OFF", "OMITTED",
    "ON", "OPEN", "OPTIONAL", "OR", "OTHER", "OUTPUT", "OVERFLOW", "PACKED-DECIMAL", "PAGE", "PERFORM", "PIC",
    "PICTURE", "POINTER", "POSITIVE", "PROCEDURE", "PROCEDURE-POINTER", "PROCEED", "PROCESS", "PROGRAM",
    "PROGRAM-ID", "PURGE", "QUOTE", "QUOTES", "RD", "READ", "READY", "RECEIVE", "RECORD", "REDEFINES", "REEL",
    "REFERENCE", "RELEASE", "REMAINDER", "REMOVAL", "RENAMES", "REPLACE", "REPLACING", "RESET", "RETURN",
    "RETURNING", "REWIND", "REWRITE", "ROLLBACK", "ROUNDED", "RUN", "SD", "SEARCH", "SECTION", "SELECT", "SELF",
    "SEND", "SENTENCE", "SERVICE", "SET", "SIGN", "SIZE", "SKIP1", "SKIP2", "SKIP3", "SORT", "SPACE", "SPACES",
    "SQL", "SQLCA", "SQLDA", "START", "STOP", "STRING", "SUBTRACT", "SUPPRESS", "SYNC", "SYNCHRONIZED", "TALLYING",
    "TERMINATE", "TEST", "THAN", "THEN", "THROUGH", "THRU", "TIME", "TIMES", "TITLE", "TO", "TRAILING", "TRANSFORM",
    "TRUE", "U", "UNIT", "UNLOCK", "UNSTRING", "UNTIL", "UP", "UPON", "USAGE", "USE", "USING", "VALUE", "VALUES",
    "VARYING", "WHEN", "WITH", "WORKING-STORAGE", "WRITE", "X", "XCTL", "XML", "Z", "ZERO", "ZEROES", "ZEROS"
};
inline constexpr int kWordCount = int(std::size(kWords));

consteval quint16 wordNumber(const char *word)
{
    for (int k = 1; k < kWordCount; ++k) {
        const char *a = kWords[k];
        const char *b = word;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b)
            return quint16(k);
    }
    throw "a word missing from kWords";   // stops the compilation
}

// The number of a text, 0 when it is none of the words.
quint16 wordNumber(QStringView text);

// One of the words, named where the code tests for it; checked when compiled.
struct Word
{
    quint16 number = 0;
    constexpr Word() = default;   // none
    consteval Word(const char *word) : number(wordNumber(word)) {}
    const char *text() const { return kWords[number]; }
};

// A fixed set of the words, by number.
class WordFlags
{
public:
    WordFlags(std::initializer_list<Word> words)
    {
        for (const Word w : words)
            m_in[w.number] = true;
    }
    bool contains(quint16 number) const { return m_in[number]; }

private:
    bool m_in[kWordCount] = {};
};

} // namespace Cobol
