// Recursive-descent parser over the expanded tokens: divisions, data entries
// and the procedure division's paragraphs and statements. It never stops at
// an error: a fault becomes a violation and parsing goes on at the next
// sentence.
#include "Cobol.h"
#include "CobolWords.h"

#include <QSet>

namespace Cobol {

namespace {

// Bound on statement nesting: statement() stops recursing past it, so a deeply nested or garbled
// source cannot drive the IF/PERFORM/phrase recursion without limit. Past it each verb is counted
// and stepped over alone, and the overflowed flag silences further scope faults.
constexpr int kMaxDepth = 200;

// True when the token's word number is in a static set built on the first call. The parser uses it
// to find where a statement begins, where a condition or operand list ends, and where to resume
// after a word it cannot place.
bool isVerb(const Token &tok)
{
    static const WordFlags set{"ACCEPT", "ADD", "ALLOCATE", "ALTER", "CALL", "CANCEL", "CLOSE", "COMMIT", "COMPUTE",
                               "CONTINUE", "DELETE", "DISABLE", "DISPLAY", "DIVIDE", "ENABLE", "ENTRY", "EVALUATE",
                               "EXEC", "EXECUTE", "EXHIBIT", "EXIT", "FREE", "GENERATE", "GO", "GOBACK", "IF",
                               "INITIALIZE", "INITIATE", "INSPECT", "INVOKE", "JSON", "MERGE", "MOVE", "MULTIPLY",
                               "OPEN", "PERFORM", "PURGE", "READ", "READY", "RECEIVE", "RELEASE", "RESET", "RETURN",
                               "REWRITE", "ROLLBACK", "SEARCH", "SEND", "SERVICE", "SET", "SORT", "START", "STOP",
                               "STRING", "SUBTRACT", "SUPPRESS", "TERMINATE", "TRANSFORM", "UNLOCK", "UNSTRING", "USE",
                               "WRITE", "XML"};
    return set.contains(tok.word);
}

// The scope terminators; other words starting "END-" are names (END-PARA).
bool isTerminator(const Token &tok)
{
    static const WordFlags set{"END-ACCEPT", "END-ADD", "END-CALL", "END-COMPUTE", "END-DELETE", "END-DISPLAY",
                               "END-DIVIDE", "END-EVALUATE", "END-EXEC", "END-IF", "END-INVOKE", "END-JSON",
                               "END-MULTIPLY", "END-PERFORM", "END-READ", "END-RECEIVE", "END-RETURN", "END-REWRITE",
                               "END-SEARCH", "END-START", "END-STRING", "END-SUBTRACT", "END-UNSTRING", "END-WRITE",
                               "END-XML"};
    return set.contains(tok.word);
}

// Joins the tokens in [from, to) into one line for messages and listings: one space between
// tokens, except before ")" or "." and after "(", cut to max characters ending in "...". Tokens A,
// (, 1, ), . give "A (1).", and 70 characters with max 60 become the first 57 plus "..." for
// exactly 60.
QString shortText(const std::vector<Token> &t, size_t from, size_t to, int max = 60)
{
    // Its size first, so that the text is made in one allocation of that size.
    qsizetype size = 0;
    QChar last;
    // This pass applies the same spacing rule as the loop below, with last standing in for the
    // string's final character. It stops once the count passes max, so the reserved size stays
    // near max even for a long range.
    for (size_t i = from; i < to && i < t.size() && size <= max; ++i) {
        if (size > 0 && t[i].kind != Tok::RParen && t[i].kind != Tok::Period && last != u'(') {
            ++size;
            last = u' ';
        }
        size += t[i].text.size();
        if (!t[i].text.isEmpty())
            last = t[i].text.back();
    }
    QString s;
    s.reserve(size);
    for (size_t i = from; i < to && i < t.size(); ++i) {
        if (!s.isEmpty() && t[i].kind != Tok::RParen && t[i].kind != Tok::Period && !s.endsWith(u'('))
            s += u' ';
        s += t[i].text;
        // Checked after each token, so the text is cut as soon as it is too long and no later
        // token is joined.
        if (s.size() > max) {
            s = s.left(max - 3) + QStringLiteral("...");
            break;
        }
    }
    return s;
}

// Holds a cursor over the token vector and the program and paragraph being filled; every reader
// advances i and writes into the current Program or into res. The tokens, checkpoint and result
// are held by reference and must outlive the parser, as they do inside parse().
struct Parser
{
    const std::vector<Token> &t;
    const Checkpoint &checkpoint;
    ParseResult &res;
    // Index of the current token; a value at or past t.size() means the end, and cur() must not be
    // called there.
    size_t i = 0;
    // Calls to tick() since the checkpoint last ran.
    int sinceCheck = 0;
    // Points at open.back() while a program is being read and is null outside any program;
    // beginProgram and finishProgram reset it each time open changes.
    Program *prog = nullptr;
    // Points at the last entry of prog->paragraphs; newParagraph and finishProgram reset it
    // because adding a paragraph may move the others. It is null until the first paragraph of a
    // procedure division, so steps from the data division are dropped.
    Paragraph *para = nullptr;
    std::vector<Program> open;   // programs being read, innermost last
    bool usesEndProgram = false; // without END PROGRAM every program is an outermost one
    bool overflowed = false;     // nesting beyond kMaxDepth: scopes are no longer matched
    bool flowReads = true;       // operands read here count as uses of their value

    // An IF nested in an IF (at any depth), and the line of the IF whose
    // missing END-IF makes it a fault.
    struct NestedIf
    {
        // The line of the nested IF this entry stands for.
        int line = 0;
        int openedBy = 0;   // 0: all closed by END-IF so far
        bool self = false;  // it is the one without END-IF
    };
    // statement() pushes an empty list when it starts an IF and finishIf pops it, so the list's
    // size equals the depth of IFs being read.
    std::vector<std::vector<NestedIf>> openIfs;   // per IF being read: the IFs nested in it

    Parser(const std::vector<Token> &tokens, const Checkpoint &cp, ParseResult &r) : t(tokens), checkpoint(cp), res(r) {}

    bool atEnd() const { return i >= t.size(); }
    const Token &cur() const { return t[i]; }
    bool curIs(Word w) const { return i < t.size() && t[i].is(w); }
    bool peekIs(size_t k, Word w) const { return i + k < t.size() && t[i + k].is(w); }
    // The current token's line, or the last token's line once past the end, or 0 when there are no
    // tokens; used to place violations and paragraph bounds.
    int line() const { return i < t.size() ? t[i].line : (t.empty() ? 0 : t.back().line); }

    // Called from every main loop; the checkpoint, when one is set, runs once every 4096 calls
    // rather than once per token.
    void tick()
    {
        if (++sinceCheck >= 4096 && checkpoint) {
            sinceCheck = 0;
            checkpoint();
        }
    }

    // Faults belong to the program being read; text outside any program, such as a copybook,
    // reports into res.problems instead.
    void violation(int rule, int first, int last, const QString &detail)
    {
        if (prog)
            prog->violations.push_back({rule, first, last, detail});
        else
            res.problems.push_back({rule, first, last, detail});
    }

    // Past a nesting overflow the scopes no longer pair up: say nothing more about them.
    void scopeFault(int first, int last, const QString &detail)
    {
        if (!overflowed)
            violation(RuleUnbalancedScope, first, last, detail);
    }

    // Moves past the next period, consuming it, and stops at the end of the tokens. Used to drop
    // whatever remains of a sentence or header that is not read in detail.
    void skipToPeriod()
    {
        while (!atEnd() && cur().kind != Tok::Period)
            ++i;
        if (!atEnd())
            ++i;
    }

    // Matches a two-token header such as "DATA DIVISION" at the cursor without moving it.
    bool divisionHeader(Word name) const { return curIs(name) && peekIs(1, "DIVISION"); }
    bool programStart() const
    {
        // ID DIVISION is accepted as the short form of IDENTIFICATION DIVISION.
        return (curIs("IDENTIFICATION") || curIs("ID")) && peekIs(1, "DIVISION");
    }
    // A PROGRAM-ID paragraph without the IDENTIFICATION header also starts a program.
    bool programIdAhead() const { return curIs("PROGRAM-ID"); }

    // ---- Programs -----------------------------------------------------------

    void run()
    {
        // Each branch consumes at least one token or a whole header, so the loop always reaches
        // the end. Program starts and END PROGRAM are checked first so they are seen even outside
        // a program.
        while (!atEnd()) {
            tick();
            if (programStart() || programIdAhead()) {
                beginProgram();
                continue;
            }
            if (curIs("END") && peekIs(1, "PROGRAM")) {
                endProgram();
                continue;
            }
            if (!prog) {
                // Text outside a program: a copybook's data entries or statements.
                if (cur().kind == Tok::Word && isLevel(cur().text)) {
                    // A data entry outside a program marks the source as copybook-like. The entry
                    // is parsed for its shape only, into a throwaway list, and counted.
                    res.copybookLike = true;
                    DataSection s = DataSection::Other;
                    std::vector<DataItem> sink;
                    dataEntry(sink, s);
                    ++res.dataItems;
                    continue;
                }
                // A verb or PROCEDURE DIVISION header outside any program also counts as
                // procedural text outside a program; the sentence is then skipped like any other.
                if ((cur().kind == Tok::Word && isVerb(cur())) || divisionHeader("PROCEDURE")) {
                    res.copybookLike = true;
                    res.proceduralOutside = true;
                }
                skipToPeriod();
                continue;
            }
            if (divisionHeader("ENVIRONMENT")) {
                // The two header tokens are consumed here; skipEnvironment then reads up to the
                // next division, program or END PROGRAM.
                i += 2;
                skipEnvironment();
                continue;
            }
            if (divisionHeader("DATA")) {
                i += 2;
                dataDivision();
                continue;
            }
            if (divisionHeader("PROCEDURE")) {
                // procedureDivision consumes its own header, since it reads the header's USING
                // list.
                procedureDivision();
                continue;
            }
            // Anything else inside a program, such as stray text between divisions, is dropped a
            // sentence at a time.
            skipToPeriod();
        }
        // Programs still open at the end of the tokens are finished innermost first, at the last
        // token's line. finishProgram pops one each round and moves prog outward, so each open
        // program with a procedure division is checked for a missing final period.
        while (!open.empty()) {
            if (prog->hasProcedure && !t.empty() && t.back().kind != Tok::Period)
                violation(RuleNotCobol, t.back().line, t.back().line,
                          QStringLiteral("Source ends in the middle of a sentence (truncated?)"));
            finishProgram(t.empty() ? 0 : t.back().line);
        }
    }

    void beginProgram()
    {
        // The start line is taken before any header token is consumed, so it is the line of
        // IDENTIFICATION or PROGRAM-ID.
        const int start = line();
        if (programStart()) {
            i += 2;
            if (!atEnd() && cur().kind == Tok::Period)
                ++i;
        }
        // Skips to PROGRAM-ID, but a division header or another program start ends the search, so
        // a program without PROGRAM-ID does not swallow what follows.
        while (!atEnd() && !curIs("PROGRAM-ID") && !programStart() && !divisionHeader("PROCEDURE")
               && !divisionHeader("DATA") && !divisionHeader("ENVIRONMENT"))
            ++i;
        QString name;
        if (curIs("PROGRAM-ID")) {
            ++i;
            if (!atEnd() && cur().kind == Tok::Period)
                ++i;
            if (!atEnd() && (cur().kind == Tok::Word || cur().kind == Tok::Literal)) {
                // A quoted name loses its first and last character and is upper-cased: 'paymod'
                // becomes PAYMOD, the same form that CALL and END PROGRAM give their literals.
                name = cur().text;
                if (cur().kind == Tok::Literal)
                    name = name.mid(1, name.size() - 2).toUpper();
                ++i;
            }
            skipToPeriod();
        }
        res.looksLikeCobol = true;
        // A program that begins after its predecessor's procedure division
        // without END PROGRAM is a sibling in a batch of programs; one that
        // begins inside an unfinished program that uses END PROGRAM is nested.
        if (prog && (!prog->hasProcedure || !usesEndProgram || open.size() >= 60))
            finishProgram(start - 1);
        Program p;
        p.name = name.isEmpty() ? QStringLiteral("UNNAMED") : name;
        p.line = start;
        // The number of programs still open around it: 0 for an outermost program, 1 for one
        // nested directly inside it.
        p.nesting = int(open.size());
        open.push_back(std::move(p));
        // open.back() is taken after the push so that prog points at the stored element, not at
        // the moved-from local.
        prog = &open.back();
        para = nullptr;
        skipIdentification();
    }

    // Drops the identification paragraphs that follow PROGRAM-ID and stops where run() has a
    // branch for the next token.
    void skipIdentification()
    {
        while (!atEnd() && !divisionHeader("ENVIRONMENT") && !divisionHeader("DATA") && !divisionHeader("PROCEDURE")
               && !programStart() && !(curIs("END") && peekIs(1, "PROGRAM")))
            ++i;
    }

    // Walks the environment division token by token and records the file named after each SELECT,
    // skipping OPTIONAL: SELECT OPTIONAL IN-FILE records IN-FILE.
    void skipEnvironment()
    {
        while (!atEnd() && !divisionHeader("DATA") && !divisionHeader("PROCEDURE") && !programStart()
               && !(curIs("END") && peekIs(1, "PROGRAM"))) {
            if (curIs("SELECT")) {
                const size_t k = peekIs(1, "OPTIONAL") ? i + 2 : i + 1;
                if (k < t.size() && t[k].kind == Tok::Word)
                    prog->selectedFiles << t[k].text;
            }
            ++i;
        }
    }

    // Reads END PROGRAM [name] and finishes every program from the innermost out to the one named,
    // all at this line; with A, B and C open, END PROGRAM B finishes C and then B. The name is
    // read without moving past it, and skipToPeriod consumes it together with the period.
    void endProgram()
    {
        const int l = line();
        i += 2;
        QString name;
        if (!atEnd() && (cur().kind == Tok::Word || cur().kind == Tok::Literal)) {
            name = cur().text;
            if (cur().kind == Tok::Literal)
                name = name.mid(1, name.size() - 2).toUpper();
        }
        skipToPeriod();
        // Close up to the program named; a name that matches none closes the innermost.
        int match = -1;
        for (int k = int(open.size()) - 1; k >= 0; --k)
            if (open[size_t(k)].name == name) {
                match = k;
                break;
            }
        // With nothing open there is nothing to close, so the stray header is reported as a scope
        // fault.
        if (open.empty()) {
            scopeFault(l, l, QStringLiteral("END PROGRAM %1 without a program").arg(name));
            return;
        }
        if (match < 0)
            match = int(open.size()) - 1;
        while (int(open.size()) > match)
            finishProgram(l);
    }

    // Moves the innermost program out of open into res.programs, sets its end line and adds each
    // paragraph's statement count to the program's. prog and para then return to the enclosing
    // program and its last paragraph, so reading that program can go on.
    void finishProgram(int endLine)
    {
        Program p = std::move(open.back());
        open.pop_back();
        p.endLine = endLine;
        for (Paragraph &pa : p.paragraphs)
            p.statements += pa.statements;
        res.programs.push_back(std::move(p));
        prog = open.empty() ? nullptr : &open.back();
        para = prog && !prog->paragraphs.empty() ? &prog->paragraphs.back() : nullptr;
    }

    // ---- Data division --------------------------------------------------------

    static bool isLevel(const QString &w)
    {
        // A level number is one or two digits with the value 1 to 49, 66, 77 or 88: "5", "05" and
        // "88" pass, while "50", "00" and "100" do not.
        if (w.isEmpty() || w.size() > 2 || !w[0].isDigit() || (w.size() == 2 && !w[1].isDigit()))
            return false;
        const int n = w.toInt();
        return (n >= 1 && n <= 49) || n == 66 || n == 77 || n == 88;
    }

    bool dataDivisionEnds() const
    {
        return divisionHeader("PROCEDURE") || programStart() || (curIs("END") && peekIs(1, "PROGRAM"));
    }

    // Up to the period that ends an entry, but never past the end of the
    // data division: an entry without its period must not take the
    // procedure division with it.
    void skipDataEntry()
    {
        while (!atEnd() && cur().kind != Tok::Period && !dataDivisionEnds())
            ++i;
        if (!atEnd() && cur().kind == Tok::Period)
            ++i;
    }

    // Reads entries until the procedure division, another program or END PROGRAM. Entries before
    // any SECTION header are taken as working storage. Each round consumes one header or entry.
    void dataDivision()
    {
        if (!atEnd() && cur().kind == Tok::Period)
            ++i;
        DataSection section = DataSection::Working;
        while (!atEnd()) {
            tick();
            if (dataDivisionEnds())
                return;
            const Token &tok = cur();
            // A "name SECTION" header switches the section for the entries that follow; an unknown
            // name gives Other.
            if (tok.kind == Tok::Word && peekIs(1, "SECTION")) {
                if (tok.named("FILE"))
                    section = DataSection::File;
                else if (tok.named("WORKING-STORAGE"))
                    section = DataSection::Working;
                else if (tok.named("LOCAL-STORAGE"))
                    section = DataSection::Local;
                else if (tok.named("LINKAGE"))
                    section = DataSection::Linkage;
                else
                    section = DataSection::Other;
                // Skips "name SECTION" and anything up to its period.
                i += 2;
                skipDataEntry();
                continue;
            }
            // File, sort, report and communication descriptions are skipped whole. Only an FD's
            // file name is kept, and the record entries after it are read as File section data.
            if (tok.is("FD") || tok.is("SD") || tok.is("RD") || tok.is("CD")) {
                if (tok.is("FD") && i + 1 < t.size() && t[i + 1].kind == Tok::Word)
                    prog->describedFiles << t[i + 1].text;
                skipDataEntry();
                continue;
            }
            // An EXEC block in the data division has no paragraph to own it, so no calls,
            // references or reachability are recorded from it.
            if (tok.is("EXEC")) {
                execBlock(nullptr);
                continue;
            }
            if (tok.kind == Tok::Word && isLevel(tok.text)) {
                dataEntry(prog->data, section);
                continue;
            }
            // Anything else is dropped up to its period or the end of the data division.
            skipDataEntry();
        }
    }

    // Reads one entry from its level number to its period and adds it to items with its parent.
    // The first word becomes the name unless it is a clause word, in which case the entry is a
    // FILLER: "05 PIC X." is a FILLER whose clauses start at PIC.
    void dataEntry(std::vector<DataItem> &items, DataSection section)
    {
        DataItem d;
        d.level = cur().text.toInt();
        d.line = cur().line;
        d.fromCopy = cur().fromCopy;
        d.section = section;
        ++i;
        const size_t clauseStart = [&] {
            if (!atEnd() && cur().kind == Tok::Word && !isClauseWord(cur().word)) {
                d.name = cur().text;
                ++i;
            } else {
                d.name = QStringLiteral("FILLER");
            }
            return i;
        }();
        // Each round reads one clause word or steps over one token; a missing period also ends the
        // loop, as below.
        while (!atEnd() && cur().kind != Tok::Period) {
            // A level-like word ends the entry only when the token before it is neither a word nor
            // a literal, such as a picture or ")", and never as the first clause token. After "PIC
            // X" a following "05" starts the next entry, while a number after a word is left to
            // that word's clause.
            if (isLevel(cur().text) && cur().kind == Tok::Word && i > clauseStart && t[i - 1].kind != Tok::Word
                && t[i - 1].kind != Tok::Literal)
                break;   // a missing period: the next entry begins
            // A division end or a SECTION header also ends the entry and is left for dataDivision
            // to see.
            if (dataDivisionEnds() || (cur().kind == Tok::Word && peekIs(1, "SECTION")))
                break;
            const QString &w = cur().text;
            if (cur().kind == Tok::Picture) {
                d.picture = w;
            } else if (cur().named("REDEFINES") && i + 1 < t.size()) {
                // The token after REDEFINES is taken as the redefined name and consumed here.
                d.redefines = t[++i].text;
            } else if (cur().named("OCCURS") && i + 1 < t.size()) {
                // The count is the token after OCCURS, or the upper bound after TO: OCCURS 1 TO 50
                // DEPENDING ON N gives 50, and DEPENDING is seen on the next round. A count that
                // is not a number reads as 0 and is raised to 1.
                ++i;
                int n = cur().text.toInt();
                if (peekIs(1, "TO") && i + 2 < t.size()) {
                    i += 2;
                    n = cur().text.toInt();
                }
                d.occurs = qMax(n, 1);
            } else if (cur().named("DEPENDING")) {
                d.dependingOn = true;
            } else if (cur().named("EXTERNAL") || cur().named("GLOBAL")) {
                d.shared = true;
            } else if (w.startsWith(QLatin1String("COMP")) || cur().named("BINARY")
                       || cur().named("PACKED-DECIMAL") || cur().named("INDEX")
                       || cur().named("POINTER") || cur().named("NATIONAL")
                       || cur().named("FLOAT-SHORT") || cur().named("FLOAT-LONG")
                       || cur().named("PROCEDURE-POINTER") || cur().named("FUNCTION-POINTER")) {
                // The usage word is kept as written, so COMP-3, COMPUTATIONAL and BINARY stay
                // distinct; any word starting with COMP matches.
                d.usage = w;
            } else if (cur().named("VALUE") || cur().named("VALUES")) {
                // The continue skips the ++i below, because the inner loop has already stopped on
                // the token to read next: the first clause word after the values, or the period.
                d.hasValue = true;
                // Values may hold words that look like clauses; skip them.
                ++i;
                while (!atEnd() && cur().kind != Tok::Period && !dataDivisionEnds()
                       && !(cur().kind == Tok::Word && isClauseWord(cur().word)
                            && !cur().named("VALUE") && !cur().named("VALUES")))
                    ++i;
                continue;
            }
            ++i;
        }
        // The declaration is the clause text from after the name up to the period, at most 80
        // characters.
        d.declaration = shortText(t, clauseStart, i, 80);
        if (!atEnd() && cur().kind == Tok::Period)
            ++i;
        // Condition names (88) and RENAMES entries (66) are added without a parent and never
        // become a group. groupsOf is asked first, so its cached stack stays valid once the size
        // is updated.
        if (d.level == 88 || d.level == 66) {
            GroupStack &groups = groupsOf(items);
            items.push_back(std::move(d));
            groups.size = items.size();
            return;
        }
        // The group an entry belongs to: the nearest entry above with a lower
        // level, in the same section.
        GroupStack &groups = groupsOf(items);
        // A change of section closes every open group.
        if (!groups.open.empty() && items[size_t(groups.open.back())].section != d.section)
            groups.open.clear();
        // Open entries at the same or a deeper level are closed: after 01 A, 05 B, 10 C, an entry
        // 05 D pops C and B and gets A as its parent.
        while (!groups.open.empty() && items[size_t(groups.open.back())].level >= d.level)
            groups.open.pop_back();
        // Levels 01 and 77 are records of their own and never get a parent.
        if (d.level != 1 && d.level != 77 && !groups.open.empty()) {
            d.parent = groups.open.back();
            items[size_t(d.parent)].hasChildren = true;
        }
        // The index pushed is the one the entry gets from the push_back below.
        groups.open.push_back(int(items.size()));
        items.push_back(std::move(d));
        groups.size = items.size();
    }

    // The entries that can still become a group: levels rising from the
    // bottom up. Kept for the list last added to; rebuilt when another list
    // (another program, a copybook's entries) is being read.
    struct GroupStack
    {
        // The list the stack was built for, compared by address.
        const std::vector<DataItem> *items = nullptr;
        // The list's size when the stack was last brought up to date; any other size forces a
        // rebuild.
        size_t size = 0;
        // Indices into that list, with levels rising strictly from bottom to top.
        std::vector<int> open;
    };
    GroupStack groupStack;

    // Returns the cached stack when it belongs to this list at its current size; otherwise
    // rebuilds it by replaying the same rules over every entry, skipping 88 and 66. An empty list
    // always rebuilds, so a fresh list at the address of an earlier one, such as the throwaway
    // list in run, does not inherit its stack.
    GroupStack &groupsOf(const std::vector<DataItem> &items)
    {
        GroupStack &g = groupStack;
        if (!items.empty() && g.items == &items && g.size == items.size())
            return g;
        g.items = &items;
        g.open.clear();
        for (int k = 0; k < int(items.size()); ++k) {
            const DataItem &d = items[size_t(k)];
            if (d.level == 88 || d.level == 66)
                continue;
            if (!g.open.empty() && items[size_t(g.open.back())].section != d.section)
                g.open.clear();
            while (!g.open.empty() && items[size_t(g.open.back())].level >= d.level)
                g.open.pop_back();
            g.open.push_back(k);
        }
        g.size = items.size();
        return g;
    }

    // Words that can follow a level number but cannot be a data name, and that end the value list
    // of a VALUE clause.
    static bool isClauseWord(quint16 w)
    {
        static const WordFlags clauses{"PIC", "PICTURE", "USAGE", "VALUE", "VALUES", "OCCURS", "REDEFINES", "COMP",
                                       "COMP-1", "COMP-2", "COMP-3", "COMP-4", "COMP-5", "BINARY", "PACKED-DECIMAL",
                                       "DISPLAY", "INDEX", "POINTER", "SIGN", "JUST", "JUSTIFIED", "SYNC",
                                       "SYNCHRONIZED", "BLANK", "EXTERNAL", "GLOBAL", "COMPUTATIONAL", "RENAMES"};
        return clauses.contains(w);
    }

    // ---- Procedure division ---------------------------------------------------

    Paragraph &newParagraph(const QString &name, bool section, int l)
    {
        // Starts a paragraph or section at line l. The previous one now ends at l - 1 unless it
        // already reached further. A plain paragraph takes the previous paragraph as its section
        // when that one is a section header, and otherwise the previous paragraph's own section.
        if (para)
            para->lastLine = qMax(para->lastLine, l - 1);
        Paragraph p;
        p.name = name;
        p.isSection = section;
        p.line = l;
        p.lastLine = l;
        if (!section && para) {
            // para is the last paragraph, so its index is size() - 1.
            p.section = para->isSection ? int(prog->paragraphs.size()) - 1 : para->section;
        }
        if (!prog->paragraphs.empty() && prog->paragraphs.back().declaratives)
            p.declaratives = true;
        prog->paragraphs.push_back(std::move(p));
        // push_back may move the earlier paragraphs, so only a pointer to the new back is kept.
        para = &prog->paragraphs.back();
        return *para;
    }

    // Marks the program as having a procedure division and reads the header's USING and RETURNING
    // as the main entry point, placed first in entries ahead of any ENTRY statement. It then reads
    // paragraph headers and sentences until a nested program, END PROGRAM or the end.
    void procedureDivision()
    {
        prog->hasProcedure = true;
        const int l = line();
        i += 2;
        EntryPoint entry;
        entry.name = prog->name;
        entry.line = l;
        usingList(entry.params);
        prog->entries.insert(prog->entries.begin(), std::move(entry));
        // Drops anything left in the header up to its period.
        skipToPeriod();
        bool declaratives = false;
        while (!atEnd()) {
            tick();
            // A nested program ends this call; run() reads it and, after its END PROGRAM, carries
            // on with the enclosing program as prog.
            if (programStart() || programIdAhead()) {
                // A nested program: it ends with its own END PROGRAM.
                beginProgram();
                return;
            }
            // END PROGRAM is left for run() to read.
            if (curIs("END") && peekIs(1, "PROGRAM"))
                return;
            if (curIs("DECLARATIVES") && peekIs(1, ".") ) {
                i += 2;
                continue;
            }
            if (curIs("DECLARATIVES")) {
                declaratives = true;
                ++i;
                if (!atEnd() && cur().kind == Tok::Period)
                    ++i;
                continue;
            }
            // END DECLARATIVES ends the declaratives, so the paragraphs after it are ordinary.
            if (curIs("END") && peekIs(1, "DECLARATIVES")) {
                declaratives = false;
                i += 2;
                if (!atEnd() && cur().kind == Tok::Period)
                    ++i;
                continue;
            }
            const Token &tok = cur();
            // A word that is not a verb, terminator, ELSE or WHEN and is followed by a period or
            // SECTION starts a paragraph or section: "MAIN-PARA." and "INIT SECTION." both match,
            // while "END-IF." does not.
            if (tok.kind == Tok::Word && !isVerb(tok) && !isTerminator(tok)
                && !tok.is("ELSE") && !tok.is("WHEN") && i + 1 < t.size()
                && (t[i + 1].kind == Tok::Period || t[i + 1].is("SECTION"))) {
                const bool section = t[i + 1].is("SECTION");
                Paragraph &p = newParagraph(tok.text, section, tok.line);
                p.declaratives = declaratives;
                i += section ? 2 : 1;
                // The cursor is on the header's period or on whatever follows SECTION, so this
                // consumes the rest of the header.
                skipToPeriod();
                // In the declaratives a section's USE sentence is skipped whole, so it counts as
                // no statement.
                if (declaratives && curIs("USE"))
                    skipToPeriod();
                continue;
            }
            // Statements before any header go into an unnamed paragraph, so para is never null
            // when sentence() runs.
            if (!para) {
                Paragraph &p = newParagraph(QString(), false, tok.line);
                p.declaratives = declaratives;
            }
            sentence();
        }
    }

    // Reads USING and RETURNING lists into params. Each name takes the last passing mode seen:
    // INOUT by default and after BY REFERENCE, IN after BY VALUE or BY CONTENT. USING A BY VALUE B
    // C BY REFERENCE D RETURNING R gives A INOUT, B IN, C IN, D INOUT and R RETURN. OPTIONAL and
    // non-word tokens are skipped.
    void usingList(std::vector<Parameter> &params)
    {
        QString direction = QStringLiteral("INOUT");
        if (curIs("USING")) {
            ++i;
            while (!atEnd() && cur().kind != Tok::Period && !curIs("RETURNING")) {
                if (curIs("BY")) {
                    ++i;
                    continue;
                }
                if (curIs("VALUE")) {
                    direction = QStringLiteral("IN");
                    ++i;
                    continue;
                }
                if (curIs("REFERENCE") || curIs("CONTENT")) {
                    direction = curIs("CONTENT") ? QStringLiteral("IN") : QStringLiteral("INOUT");
                    ++i;
                    continue;
                }
                if (cur().kind == Tok::Word && !curIs("OPTIONAL"))
                    params.push_back({cur().text, direction});
                ++i;
            }
        }
        // RETURNING takes the next token as it is and consumes both.
        if (curIs("RETURNING") && i + 1 < t.size()) {
            params.push_back({t[i + 1].text, QStringLiteral("RETURN")});
            i += 2;
        }
    }

    // A sentence: statements up to the period.
    void sentence()
    {
        // Kept to tell whether the sentence consumed anything.
        const size_t before = i;
        statements(0, StopSentence);
        if (!atEnd() && cur().kind == Tok::Period) {
            ++i;
        } else if (!atEnd()) {
            const Token &tok = cur();
            // statements() at sentence level stopped on a terminator, ELSE or WHEN, which then
            // closes nothing that is open, so it is reported and stepped over.
            if (isTerminator(tok) || tok.is("ELSE") || tok.is("WHEN")) {
                scopeFault(tok.line, tok.line,
                          QStringLiteral("%1 without an open statement").arg(tok.text));
                ++i;
            } else if (i == before) {
                ++i;   // nothing could be read here; move on
            }
        }
    }

    // Flags for statements(). stopHere tests only StopPhrase, since the period, scope terminators,
    // ELSE and WHEN end every list of statements.
    enum Stop { StopSentence = 0, StopElse = 1, StopWhen = 2, StopPhrase = 4 };

    // True at the first word of a conditional phrase: AT END, AT END-OF-PAGE or EOP, ON SIZE, ON
    // OVERFLOW, ON EXCEPTION, INVALID, SIZE ERROR, END-OF-PAGE, EOP, and NOT followed by AT,
    // INVALID, ON, SIZE, EXCEPTION, OVERFLOW, END-OF-PAGE or EOP. The cursor does not move.
    bool phraseStart() const
    {
        if (atEnd())
            return false;
        const Token &a = cur();
        if (a.kind != Tok::Word)
            return false;
        const auto next = [&](size_t k) -> quint16 { return i + k < t.size() ? t[i + k].word : 0; };
        if (a.named("NOT")) {
            const quint16 b = next(1);
            return b == wordNumber("AT") || b == wordNumber("INVALID") || b == wordNumber("ON")
                   || b == wordNumber("SIZE") || b == wordNumber("EXCEPTION") || b == wordNumber("OVERFLOW")
                   || b == wordNumber("END-OF-PAGE") || b == wordNumber("EOP");
        }
        if (a.named("AT"))
            return next(1) == wordNumber("END") || next(1) == wordNumber("END-OF-PAGE") || next(1) == wordNumber("EOP");
        if (a.named("ON"))
            return next(1) == wordNumber("SIZE") || next(1) == wordNumber("OVERFLOW") || next(1) == wordNumber("EXCEPTION");
        if (a.named("INVALID"))
            return true;
        if (a.named("SIZE"))
            return next(1) == wordNumber("ERROR");
        return a.named("END-OF-PAGE") || a.named("EOP");
    }

    // Where a list of statements ends. A program start or END PROGRAM also stops it, so a missing
    // period cannot carry statements into the next program.
    bool stopHere(int stops) const
    {
        if (atEnd())
            return true;
        const Token &tok = cur();
        if (tok.kind == Tok::Period)
            return true;
        if (tok.kind != Tok::Word)
            return false;
        if (isTerminator(tok))
            return true;
        if (tok.named("ELSE") || tok.named("WHEN"))
            return true;
        if ((stops & StopPhrase) && phraseStart())
            return true;
        if (programStart() || (tok.named("END") && peekIs(1, "PROGRAM")))
            return true;
        return false;
    }

    // Reads statements until stopHere. A phrase start returns at once, even at sentence level, so
    // that the caller handles it. A word that cannot start a statement is skipped together with
    // everything up to the next verb or stop: in "X Y MOVE A TO B", X and Y are dropped.
    void statements(int depth, int stops)
    {
        while (!stopHere(stops)) {
            tick();
            if (cur().kind == Tok::Word && isVerb(cur())) {
                statement(depth);
            } else if (curIs("NEXT") && peekIs(1, "SENTENCE")) {
                // NEXT SENTENCE counts as a statement and is reported wherever it appears.
                count(QStringLiteral("NEXT"));
                violation(RuleNextSentence, line(), line(), QStringLiteral("NEXT SENTENCE"));
                i += 2;
            } else if (phraseStart()) {
                return;
            } else {
                // A word where a statement should start: skip to the next verb.
                ++i;
                while (!stopHere(stops) && !(cur().kind == Tok::Word && isVerb(cur())))
                    ++i;
            }
        }
    }

    // The verb text is not used. The current paragraph's count goes up by one, so para must be
    // set, as procedureDivision ensures before each sentence.
    void count(const QString &)
    {
        ++para->statements;
    }

    // Appends a data-flow step to the current paragraph; without one, as in the data division, the
    // step is dropped.
    void step(FlowStep::Kind kind, int line, const QString &name, const QString &thru = QString())
    {
        if (para)
            para->flow.push_back({kind, line, name, thru});
    }

    // The steps a repeated body adds to what the steps from `from` on may
    // store: they reach its earlier statements on the next round.
    void repeatFrom(size_t from)
    {
        // So that the first statements see what later ones store, the stores from `from` on are
        // copied in front of them: Write and PerformWrites as they are, and each Perform as a
        // PerformWrites. Flow [Read X, Write X, Perform P] from 0 becomes [Write X, PerformWrites
        // P, Read X, Write X, Perform P]. A `from` past the end adds nothing.
        if (!para || from > para->flow.size())
            return;
        std::vector<FlowStep> again;
        for (size_t k = from; k < para->flow.size(); ++k) {
            const FlowStep &f = para->flow[k];
            if (f.kind == FlowStep::Write || f.kind == FlowStep::PerformWrites)
                again.push_back(f);
            else if (f.kind == FlowStep::Perform)
                again.push_back({FlowStep::PerformWrites, f.line, f.name, f.thru});
        }
        para->flow.insert(para->flow.begin() + qsizetype(from), again.begin(), again.end());
    }

    void nest(int depth)
    {
        prog->maxNesting = qMax(prog->maxNesting, depth);
    }

    // Counts one decision and records it with its depth, the line of its first token (the last
    // token's when from is past the end), its keyword and its text.
    void decision(int depth, const QString &keyword, size_t from, size_t to)
    {
        ++prog->decisions;
        para->decisions.push_back({depth, t[qMin(from, t.size() - 1)].line, keyword, shortText(t, from, to)});
    }

    // Tokens up to the next verb or a stop; data names noted as read.
    size_t condition(int depth, const char *keyword)
    {
        // The condition runs from the cursor to a verb, THEN, NEXT SENTENCE, a terminator, ELSE,
        // WHEN or the period. Each AND or OR counts one more decision, and every other word is
        // noted as read. IF A = 5 AND B > 0 counts two decisions and is reported for the literal
        // 5. Returns where the condition began.
        const size_t start = i;
        while (!atEnd() && cur().kind != Tok::Period && !(cur().kind == Tok::Word && isVerb(cur()))
               && !curIs("THEN") && !(curIs("NEXT") && peekIs(1, "SENTENCE")) && !isTerminator(cur())
               && !curIs("ELSE") && !curIs("WHEN")) {
            if (curIs("AND") || curIs("OR"))
                ++prog->decisions;
            else
                noteUse(false);
            ++i;
        }
        if (keyword)
            decision(depth, QLatin1String(keyword), start, i);
        // The condition text, at most 30 characters, joins the paragraph's predicates.
        para->predicates << shortText(t, start, i, 30);
        const size_t literal = literalCompared(start, i);
        // The token before the condition is its keyword (IF, WHEN or UNTIL); it gives the line and
        // names the statement in the message.
        if (literal && start > 0)
            violation(RuleLiteralComparison, t[start - 1].line, t[start - 1].line,
                      QStringLiteral("Literal %1 in %2 %3")
                          .arg(literalText(literal), t[start - 1].text, shortText(t, start, i)));
        return start;
    }

    // ---- Rules on single statements -------------------------------------------

    // An IF has been read: the IFs nested in it are faults when it has no
    // END-IF; once the outermost one is read, each nested fault is reported once.
    void finishIf(int line, bool closed)
    {
        // Nested IFs whose openedBy is still 0 have had END-IF all the way out so far; an IF
        // without END-IF marks them with its own line.
        std::vector<NestedIf> nested = std::move(openIfs.back());
        openIfs.pop_back();
        if (!closed)
            for (NestedIf &n : nested)
                if (!n.openedBy)
                    n.openedBy = line;
        if (openIfs.empty()) {
            for (const NestedIf &n : nested)
                if (n.openedBy)
                    violation(RuleNestedIf, n.line, n.line,
                              n.self ? QStringLiteral("IF nested in another IF has no END-IF")
                                     : QStringLiteral("IF nested in the IF of line %1, which has no END-IF").arg(n.openedBy));
            return;
        }
        std::vector<NestedIf> &outer = openIfs.back();
        // The IF just read joins its parent's list, as a fault of its own when it had no END-IF,
        // followed by the IFs nested in it.
        outer.push_back({line, closed ? 0 : line, !closed});
        outer.insert(outer.end(), nested.begin(), nested.end());
    }

    // A program given data by a caller. A main program may be given one
    // record too, the run's PARM text: a binary halfword length, then the text.
    bool calledWithParameters() const
    {
        // Whether the main entry takes parameters other than RETURNING. None gives false, and two
        // or more give true. A single one gives true unless it is a Linkage 01 whose next entry is
        // its child and, per typeOf, BINARY with length at most 4 and decimals below zero. A
        // single parameter not found as such a Linkage 01 also gives true.
        if (prog->entries.empty())
            return false;
        QStringList given;
        for (const Parameter &p : prog->entries.front().params)
            if (p.direction != QLatin1String("RETURN"))
                given << p.name;
        if (given.size() != 1)
            return !given.isEmpty();
        const std::vector<DataItem> &data = prog->data;
        for (size_t k = 0; k + 1 < data.size(); ++k)
            if (data[k].name == given.front() && data[k].level == 1 && data[k].section == DataSection::Linkage) {
                const TypeInfo length = typeOf(data[k + 1]);
                return !(data[k + 1].parent == int(k) && length.dataType == QLatin1String("BINARY") && length.length <= 4
                         && length.decimals < 0);
            }
        return true;
    }

    // The operands a statement may store into. Generous on purpose: an item
    // wrongly taken for never set would be a false report.
    void noteReceivers(quint16 verb, size_t from, size_t to)
    {
        static const WordFlags readOnly{"DISPLAY", "WRITE", "REWRITE", "RELEASE", "START", "DELETE", "OPEN", "CLOSE",
                                        "CANCEL", "STOP", "EXIT", "GOBACK", "CONTINUE", "EXHIBIT"};
        // Verbs whose receiving operands follow one of these words; other
        // verbs (INITIALIZE, ACCEPT, SET, INSPECT, ...) may store into any.
        // Arithmetic without GIVING also uses the value it changes (the
        // updated operand follows the first word).
        struct Receiving
        {
            Word verb;
            Word markers[4];   // the first ones, the rest none
            bool updates;
        };
        static const Receiving receivingVerbs[] = {
            {"MOVE", {"TO"}, false},
            {"ADD", {"TO", "GIVING"}, true},
            {"SUBTRACT", {"FROM", "GIVING"}, true},
            {"MULTIPLY", {"BY", "GIVING"}, true},
            {"DIVIDE", {"INTO", "BY", "GIVING", "REMAINDER"}, true},
            {"READ", {"INTO"}, false},
            {"RETURN", {"INTO"}, false},
            {"STRING", {"INTO"}, false},
            {"UNSTRING", {"INTO"}, false},
            {"CALL", {"USING", "RETURNING"}, false},
        };
        // Verbs that only read their operands store nothing.
        if (readOnly.contains(verb))
            return;
        const Receiving *markers = nullptr;
        for (const Receiving &r : receivingVerbs)
            if (verb == r.verb.number)
                markers = &r;
        const auto isMarker = [markers](quint16 w) {
            for (const Word m : markers->markers)
                if (m.number && w == m.number)
                    return true;
            return false;
        };
        // With GIVING, the operand after the first marker is not also read, though it is still
        // taken as a receiver.
        bool giving = false;
        for (size_t k = from; k < to && !giving; ++k)
            giving = t[k].is("GIVING");
        const bool compute = verb == wordNumber("COMPUTE");
        // Without markers, as for INITIALIZE, ACCEPT or SET, every word from the start may be
        // stored into; with markers, only the words after one of them.
        bool receiving = !markers;
        bool updating = false;
        std::vector<size_t> receivers;
        for (size_t k = from; k < to; ++k) {
            const Token &tok = t[k];
            // COMPUTE stores only into the names before = or EQUAL, so the scan ends there.
            if (compute && (tok.is("EQUAL") || (tok.kind == Tok::Op && tok.named("="))))
                return;
            if (tok.kind != Tok::Word)
                continue;
            if (markers && isMarker(tok.word)) {
                receiving = true;
                // ADD A TO B marks B as both read and written, and so does SUBTRACT A FROM B; in
                // MOVE A TO B, B is only written.
                updating = markers->updates && !giving && tok.word == markers->markers[0].number;
                continue;
            }
            // A qualifier names the group, not what is stored ("COUNT IN" does).
            const bool qualifier = k >= 2 && (t[k - 1].is("OF") || t[k - 1].is("IN")) && !t[k - 2].is("COUNT")
                                   && !t[k - 2].is("DELIMITER") && !t[k - 2].is("TALLYING");
            // ROUNDED and qualifiers are not stored into: in MOVE A TO B OF C only B is written,
            // while COUNT IN N keeps N.
            if (receiving && !qualifier && !tok.is("ROUNDED")) {
                if (updating)
                    step(FlowStep::Read, tok.line, tok.text);
                receivers.push_back(k);
            }
        }
        // The Write steps follow all the Read steps, so an updated operand is read before it is
        // written.
        for (size_t k : receivers)
            step(FlowStep::Write, t[k].line, t[k].text);
    }

    // ---- Literals in comparisons ------------------------------------------------

    enum class Operand { None, Item, Literal, Figurative, Other };

    // An operand found by primary or operand: its kind, the index just past it, the index of its
    // literal token when it is one, and whether a minus sign came before a number.
    struct OperandAt
    {
        Operand kind = Operand::None;
        size_t end = 0;
        size_t literal = 0;   // the literal's token
        bool negative = false;
    };

    // A number written as a word: digits with at most one point and at least one digit. "1.5"
    // passes, while ".", "-1" and "1E5" do not; primary reads the sign itself.
    static bool isNumber(const QString &w)
    {
        bool digit = false, point = false;
        for (const QChar c : w) {
            if (c.isDigit())
                digit = true;
            else if (c == u'.' && !point)
                point = true;
            else
                return false;
        }
        return digit;
    }

    // The figurative constants, which primary treats as no literal.
    static bool isFigurative(quint16 w)
    {
        static const WordFlags set{"ZERO", "ZEROS", "ZEROES", "SPACE", "SPACES", "HIGH-VALUE", "HIGH-VALUES",
                                   "LOW-VALUE", "LOW-VALUES", "QUOTE", "QUOTES", "NULL", "NULLS"};
        return set.contains(w);
    }

    // Words of a condition that are no operand.
    static bool isConditionWord(quint16 w)
    {
        static const WordFlags set{"AND", "OR", "NOT", "IS", "THAN", "TO", "EQUAL", "EQUALS", "GREATER", "LESS",
                                   "THEN", "NUMERIC", "ALPHABETIC", "ALPHABETIC-LOWER", "ALPHABETIC-UPPER", "POSITIVE",
                                   "NEGATIVE", "TRUE", "FALSE", "OMITTED", "ALSO", "THRU", "THROUGH", "ANY", "OTHER"};
        return set.contains(w);
    }

    // From an opening parenthesis at k, returns the index after its matching closing one, counting
    // nested pairs; when none closes before to, returns to.
    size_t pastGroup(size_t k, size_t to) const
    {
        int level = 0;
        for (; k < to; ++k) {
            if (t[k].kind == Tok::LParen)
                ++level;
            else if (t[k].kind == Tok::RParen && --level <= 0)
                return k + 1;
        }
        return to;
    }

    // One operand without arithmetic: a literal, a figurative constant, an
    // identifier with its qualifiers and subscripts, or something else.
    OperandAt primary(size_t k, size_t to) const
    {
        // Worked cases: "-5" is a negative Literal ending two tokens on; 'ABC' is a Literal; a
        // parenthesised group is Other; a condition word is None with end left at k; ALL 'X' is
        // Figurative; A OF B (I) is an Item ending after the subscript.
        OperandAt o;
        o.end = k;
        if (k >= to)
            return o;
        const Token &a = t[k];
        if (a.kind == Tok::Op && (a.named("+") || a.named("-")) && k + 1 < to
            && t[k + 1].kind == Tok::Word && isNumber(t[k + 1].text))
            return {Operand::Literal, k + 2, k + 1, a.named("-")};
        if (a.kind == Tok::Literal)
            return {Operand::Literal, k + 1, k, false};
        if (a.kind == Tok::LParen)
            return {Operand::Other, pastGroup(k, to), 0, false};
        if (a.kind != Tok::Word || isConditionWord(a.word))
            return o;
        if (a.is("ALL") && k + 1 < to && t[k + 1].kind == Tok::Literal)
            return {Operand::Figurative, k + 2, 0, false};
        if (isNumber(a.text))
            return {Operand::Literal, k + 1, k, false};
        if (isFigurative(a.word))
            return {Operand::Figurative, k + 1, 0, false};
        // FUNCTION name (arguments), LENGTH OF x, ADDRESS OF x: no item of their own.
        const bool function = a.is("FUNCTION");
        // FUNCTION takes its name as a second token, and LENGTH OF or ADDRESS OF takes the item as
        // a third; parentheses after them are read as arguments or subscripts.
        const bool ofItem = (a.is("LENGTH") || a.is("ADDRESS")) && peekAt(k + 1, "OF");
        size_t e = qMin(to, k + (function ? 2 : ofItem ? 3 : 1));
        while (e + 1 < to && (t[e].is("OF") || t[e].is("IN")) && t[e + 1].kind == Tok::Word)
            e += 2;
        while (e < to && t[e].kind == Tok::LParen)
            e = pastGroup(e, to);
        return {function || ofItem ? Operand::Other : Operand::Item, e, 0, false};
    }

    bool peekAt(size_t k, Word w) const { return k < t.size() && t[k].is(w); }

    // An operand; an arithmetic expression is neither an item nor a literal.
    OperandAt operand(size_t k, size_t to) const
    {
        // Any arithmetic operator after a primary makes the whole operand Other: in A + 1 = 5 the
        // left side is Other, so the 5 is not checked. end never goes backwards, even when no
        // primary follows the operator.
        OperandAt o = primary(k, to);
        const auto arithmetic = [](const Token &op) {
            return op.named("+") || op.named("-") || op.named("*") || op.named("/") || op.named("**");
        };
        while (o.kind != Operand::None && o.end < to && t[o.end].kind == Tok::Op && arithmetic(t[o.end])) {
            const OperandAt next = primary(o.end + 1, to);
            o.kind = Operand::Other;
            o.end = qMax(next.end, o.end + 1);
        }
        return o;
    }

    // A relational operator at k: the index after it, or 0.
    size_t relation(size_t k, size_t to) const
    {
        // Accepts IS and NOT before the operator, then =, <, >, <=, >=, EQUAL [TO], or
        // GREATER/LESS [THAN] [OR EQUAL [TO]]. In "IS NOT GREATER THAN OR EQUAL TO 5" the result
        // is the index of 5. Anything else, such as IS NUMERIC, gives 0.
        if (k < to && t[k].is("IS"))
            ++k;
        if (k < to && t[k].is("NOT"))
            ++k;
        if (k >= to)
            return 0;
        const Token &a = t[k];
        if (a.kind == Tok::Op)
            return a.named("=") || a.named("<") || a.named(">")
                           || a.named("<=") || a.named(">=")
                       ? k + 1
                       : 0;
        if (a.is("EQUAL") || a.is("EQUALS"))
            return peekAt(k + 1, "TO") && k + 1 < to ? k + 2 : k + 1;
        if (!a.is("GREATER") && !a.is("LESS"))
            return 0;
        ++k;
        if (k < to && t[k].is("THAN"))
            ++k;
        if (k + 1 < to && t[k].is("OR") && t[k + 1].is("EQUAL")) {
            k += 2;
            if (k < to && t[k].is("TO"))
                ++k;
        }
        return k;
    }

    // The literal token of a comparison of an item with a literal other
    // than 0, 1 or the empty alphanumeric one; 0 when there is none.
    size_t comparedLiteral(const OperandAt &x, const OperandAt &y) const
    {
        // Only an item against a literal is checked; the literal may be on either side.
        const OperandAt *lit = x.kind == Operand::Literal && y.kind == Operand::Item   ? &x
                               : y.kind == Operand::Literal && x.kind == Operand::Item ? &y
                                                                                        : nullptr;
        if (!lit)
            return 0;
        const Token &tok = t[lit->literal];
        if (tok.kind == Tok::Literal) {
            // The opening quote follows a prefix such as X or N.
            qsizetype open = 0;
            // The length is counted from the first quote: '' and N'' pass, while 'A' (three
            // characters) and X'00' (four from the quote) are reported.
            while (open < tok.text.size() && tok.text[open] != u'\'' && tok.text[open] != u'"')
                ++open;
            return tok.text.size() - open <= 2 ? 0 : lit->literal;
        }
        // Only 0 and +1 pass, including written as 0.0 or 1.00; -1 and every other value are
        // reported.
        const double value = tok.text.toDouble();
        return value == 0 || (value == 1 && !lit->negative) ? 0 : lit->literal;
    }

    QString literalText(size_t k) const
    {
        // A number read after a minus operator is shown with its sign, as in -1.
        return k > 0 && t[k].kind == Tok::Word && t[k - 1].kind == Tok::Op && t[k - 1].named("-")
                   ? QStringLiteral("-") + t[k].text
                   : t[k].text;
    }

    // The index after the next AND or OR, or to.
    size_t nextCondition(size_t k, size_t to) const
    {
        for (; k < to; ++k)
            if (t[k].is("AND") || t[k].is("OR"))
                return k + 1;
        return to;
    }

    // A relation condition in [from, to) that compares a data item with a
    // literal the rule does not let pass: the literal's token, or 0.
    size_t literalCompared(size_t from, size_t to) const
    {
        OperandAt subject;   // of the last relation, for abbreviated ones ("A = 1 OR 2", "A > 1 AND < 9")
        size_t k = from;
        // Worked case "A = 1 OR 2": A = 1 passes and A becomes the subject; after OR, 2 has no
        // relation of its own, so it is compared with A and reported. In "A > 1 AND < 9", the
        // relation after AND takes A as its left side, and 9 is reported. A condition name or a
        // class test resets the subject.
        while (k < to) {
            // NOT and opening parentheses before a condition are stepped over.
            while (k < to && (t[k].is("NOT") || t[k].kind == Tok::LParen))
                ++k;
            if (k >= to)
                break;
            OperandAt left = subject;
            size_t rel = relation(k, to);
            if (!rel) {
                left = operand(k, to);
                if (left.kind == Operand::None) {
                    subject = OperandAt();
                    k = nextCondition(k, to);
                    continue;
                }
                rel = relation(left.end, to);
                if (!rel) {
                    // An abbreviated object, or a condition name or class test.
                    if (const size_t lit = comparedLiteral(subject, left))
                        return lit;
                    // The subject is kept only while abbreviated objects go on, as in A = 1 OR 2
                    // OR 3, so a later plain operand is not compared with it.
                    if (subject.kind == Operand::None || left.end >= to || !(t[left.end].is("AND") || t[left.end].is("OR")))
                        subject = OperandAt();
                    k = nextCondition(left.end, to);
                    continue;
                }
            }
            const OperandAt right = operand(rel, to);
            if (const size_t lit = comparedLiteral(left, right))
                return lit;
            subject = left;
            // qMax keeps the scan moving when the right operand is empty.
            k = nextCondition(qMax(right.end, rel), to);
        }
        return 0;
    }

    // EVALUATE: a WHEN's objects against the subjects, ALSO by ALSO. Under
    // TRUE or FALSE an object is a condition of its own.
    void whenLiteral(size_t subj, size_t subjEnd, size_t from, size_t to, int line)
    {
        // Splits a range at each ALSO into half-open parts; a range with no ALSO gives one part.
        const auto split = [&](size_t a, size_t b) {
            std::vector<std::pair<size_t, size_t>> parts;
            size_t start = a;
            for (size_t k = a; k < b; ++k)
                if (t[k].is("ALSO")) {
                    parts.push_back({start, k});
                    start = k + 1;
                }
            parts.push_back({start, b});
            return parts;
        };
        const auto subjects = split(subj, subjEnd);
        const auto objects = split(from, to);
        size_t literal = 0;
        // Objects pair with subjects in order, and the first literal found ends the scan.
        for (size_t n = 0; n < objects.size() && n < subjects.size() && !literal; ++n) {
            const auto [sa, sb] = subjects[n];
            auto [oa, ob] = objects[n];
            // Under a lone TRUE or FALSE subject the object is a condition read by
            // literalCompared: EVALUATE TRUE WHEN A = 7 reports 7.
            if (sb == sa + 1 && (t[sa].is("TRUE") || t[sa].is("FALSE"))) {
                literal = literalCompared(oa, ob);
                continue;
            }
            const OperandAt subject = operand(sa, sb);
            // Only a plain item filling its whole subject part is compared, so EVALUATE A + 1 is
            // not.
            if (subject.kind != Operand::Item || subject.end != sb)
                continue;
            if (oa < ob && t[oa].is("NOT"))
                ++oa;
            const OperandAt first = operand(oa, ob);
            literal = comparedLiteral(subject, first);
            // For a THRU range the upper bound is checked too: WHEN 0 THRU 9 passes 0 and reports
            // 9.
            if (!literal && first.end < ob && (t[first.end].is("THRU") || t[first.end].is("THROUGH")))
                literal = comparedLiteral(subject, operand(first.end + 1, ob));
        }
        if (literal)
            violation(RuleLiteralComparison, line, line,
                      QStringLiteral("Literal %1 in EVALUATE %2 WHEN %3")
                          .arg(literalText(literal), shortText(t, subj, subjEnd, 30), shortText(t, from, to, 30)));
    }

    void noteUse(bool output)
    {
        const Token &tok = cur();
        if (tok.kind != Tok::Word || tok.text.isEmpty() || tok.text[0].isDigit() || isVerb(tok))
            return;
        static const WordFlags noise{"TO", "FROM", "BY", "INTO", "GIVING", "OF", "IN", "AND", "OR", "NOT", "IS", "ARE",
                                     "EQUAL", "EQUALS", "GREATER", "LESS", "THAN", "ZERO", "ZEROS", "ZEROES", "SPACE",
                                     "SPACES", "HIGH-VALUE", "HIGH-VALUES", "LOW-VALUE", "LOW-VALUES", "QUOTE", "QUOTES",
                                     "ALL", "TRUE", "FALSE", "ROUNDED", "REMAINDER", "CORRESPONDING", "CORR", "UPON",
                                     "DELIMITED", "SIZE", "WITH", "POINTER", "TALLYING", "REPLACING", "LEADING",
                                     "FIRST", "CHARACTERS", "BEFORE", "AFTER", "INITIAL", "USING", "RECORD", "NEXT",
                                     "KEY", "INPUT", "OUTPUT", "I-O", "EXTEND", "RUN", "TIMES", "UNTIL", "VARYING",
                                     "THRU", "THROUGH", "ON", "OTHER", "ALSO", "ANY", "THEN", "ADVANCING", "LINE",
                                     "LINES", "PAGE", "NUMERIC", "ALPHABETIC", "POSITIVE", "NEGATIVE", "DATE", "DAY",
                                     "TIME", "FUNCTION", "LENGTH", "ADDRESS", "CONTENT", "REFERENCE", "VALUE",
                                     "RETURNING", "DEPENDING", "CONVERTING", "COUNT", "DELIMITER", "OMITTED", "AT",
                                     "END", "TEST", "PROGRAM", "ERROR", "EXCEPTION", "OVERFLOW", "INVALID", "NULL",
                                     "NULLS", "SELF", "UP", "DOWN", "LOCK", "NO", "REWIND", "REEL", "UNIT", "REMOVAL"};
        if (noise.contains(tok.word))
            return;
        (output ? para->outputs : para->inputs) << tok.text;
        if (!output && flowReads)
            step(FlowStep::Read, tok.line, tok.text);
        QList<int> &lines = prog->uses[tok.text];
        if (lines.isEmpty())
            prog->usedData << tok.text;
        if (lines.isEmpty() || lines.back() != tok.line)
            lines << tok.line;
    }

    void statement(int depth)
    {
        // The depth is recorded before the overflow check, so the deepest level shows even when it
        // overflows.
        nest(depth);
        if (depth > kMaxDepth) {
            // Deeper than any real program: the rest is read flat, once said.
            if (!overflowed)
                scopeFault(cur().line, cur().line,
                          QStringLiteral("Statements nested deeper than %1 levels are read without their structure").arg(kMaxDepth));
            overflowed = true;
            count(cur().text);
            ++i;
            return;
        }
        const Token &verb = cur();
        const QString v = verb.text;
        const quint16 vw = verb.word;
        const int l = verb.line;
        count(v);
        if (vw == wordNumber("IF")) {
            // A new list collects the IFs nested in this one until finishIf.
            ++i;
            openIfs.emplace_back();
            condition(depth + 1, "IF");
            if (curIs("THEN"))
                ++i;
            branch(depth + 1);
            if (curIs("ELSE")) {
                ++i;
                branch(depth + 1);
            }
            // Read before closeScope consumes the END-IF.
            const bool closed = curIs("END-IF");
            closeScope("END-IF", l);
            finishIf(l, closed);
            return;
        }
        if (vw == wordNumber("EVALUATE")) {
            ++i;
            // The subjects run to the first WHEN; every word in them is noted as read, and their
            // text joins the predicates.
            const size_t subj = i;
            while (!atEnd() && !curIs("WHEN") && cur().kind != Tok::Period && !curIs("END-EVALUATE")) {
                noteUse(false);
                ++i;
            }
            const size_t subjEnd = i;
            para->predicates << shortText(t, subj, i, 30);
            bool other = false;
            // Each WHEN reads its objects up to a verb, terminator, NEXT SENTENCE or the next
            // WHEN, then its statements. With stacked WHENs such as WHEN 1 WHEN 2 DISPLAY X, the
            // first WHEN gets no statements, because statements() stops on the second.
            while (curIs("WHEN")) {
                const size_t w = i;
                ++i;
                if (curIs("OTHER")) {
                    other = true;
                    ++i;
                } else {
                    while (!atEnd() && cur().kind != Tok::Period && !curIs("WHEN")
                           && !(cur().kind == Tok::Word && isVerb(cur())) && !isTerminator(cur())
                           && !(curIs("NEXT") && peekIs(1, "SENTENCE"))) {
                        noteUse(false);
                        ++i;
                    }
                    // Each WHEN other than OTHER is one decision and is checked for literals
                    // against the subjects.
                    decision(depth + 1, "WHEN", w + 1, i);
                    whenLiteral(subj, subjEnd, w + 1, i, t[w].line);
                }
                statements(depth + 1, StopWhen);
            }
            if (!other)
                violation(RuleNoWhenOther, l, l, QStringLiteral("EVALUATE without WHEN OTHER"));
            closeScope("END-EVALUATE", l);
            return;
        }
        if (vw == wordNumber("PERFORM")) {
            perform(depth, l);
            return;
        }
        if (vw == wordNumber("SEARCH")) {
            // SEARCH's header runs up to AT END, the first WHEN or the period; a VARYING index is
            // recorded as written.
            ++i;
            while (!atEnd() && !phraseStart() && !curIs("WHEN") && cur().kind != Tok::Period) {
                if (curIs("VARYING") && i + 1 < t.size())
                    step(FlowStep::Write, t[i + 1].line, t[i + 1].text);
                ++i;
            }
            if (phraseStart())
                phrase(depth);
            // Each WHEN is a condition followed by its statements.
            while (curIs("WHEN")) {
                ++i;
                condition(depth + 1, "WHEN");
                statements(depth + 1, StopWhen);
            }
            closeScope("END-SEARCH", l);
            return;
        }
        if (vw == wordNumber("EXEC")) {
            execBlock(para);
            return;
        }
        if (vw == wordNumber("GO")) {
            ++i;
            if (curIs("TO"))
                ++i;
            // The targets are the words after GO [TO] up to DEPENDING or anything that ends the
            // statement; each one becomes a goto and a GoTo step.
            const size_t first = i;
            int targets = 0;
            while (!atEnd() && cur().kind == Tok::Word && !isVerb(cur()) && !curIs("DEPENDING")
                   && !isTerminator(cur()) && !curIs("ELSE") && !curIs("WHEN")) {
                para->gotos.push_back({cur().text, QString(), l});
                step(FlowStep::GoTo, l, cur().text);
                ++targets;
                ++i;
            }
            // Every GO TO is reported, with or without DEPENDING.
            violation(RuleGoTo, l, l, QStringLiteral("GO TO ") + shortText(t, first, i));
            if (curIs("DEPENDING")) {
                // GO TO with DEPENDING ON adds one decision per target beyond the first, so three
                // targets add two. Its operand words are then skipped.
                prog->decisions += qMax(0, targets - 1);
                while (!stopHere(0) && !(cur().kind == Tok::Word && isVerb(cur())))
                    ++i;
            } else if (depth == 0) {
                para->endReachable = false;
            }
            return;
        }
        if (vw == wordNumber("ALTER")) {
            ++i;
            violation(RuleAlter, l, l, QStringLiteral("ALTER"));
            // ALTER P1 TO PROCEED TO P2 records P1 and P2 as references; the scan ends at the next
            // verb or stop.
            while (!stopHere(0) && !(cur().kind == Tok::Word && isVerb(cur()))) {
                if (cur().kind == Tok::Word && !curIs("TO") && !curIs("PROCEED"))
                    para->references << cur().text;
                ++i;
            }
            return;
        }
        if (vw == wordNumber("CALL")) {
            ++i;
            // The target is the next token: a quoted name is unquoted and upper-cased, and a data
            // name is kept as written. The rest of the statement, with USING, RETURNING and any
            // phrases, goes through genericTail.
            if (!atEnd()) {
                QString target = cur().text;
                if (cur().kind == Tok::Literal)
                    target = target.mid(1, target.size() - 2).toUpper();
                para->calls.push_back({target, QString(), l});
                ++i;
            }
            genericTail(depth, QStringLiteral("CALL"), wordNumber("CALL"));
            return;
        }
        // STOP, GOBACK and EXIT PROGRAM at the top level make the paragraph's end unreachable;
        // these verbs still go on to genericTail below.
        if (vw == wordNumber("STOP") || vw == wordNumber("GOBACK")
            || (vw == wordNumber("EXIT") && peekIs(1, "PROGRAM"))) {
            if (depth == 0)
                para->endReachable = false;
        }
        // STOP RUN is reported in a nested program, or in one that calledWithParameters finds is
        // called with parameters.
        if (vw == wordNumber("STOP") && peekIs(1, "RUN") && (prog->nesting > 0 || calledWithParameters()))
            violation(RuleStopRunInSubprogram, l, l,
                      QStringLiteral("STOP RUN ends the whole run unit from %1, a %2")
                          .arg(prog->name, prog->nesting > 0 ? QStringLiteral("nested program")
                                                             : QStringLiteral("program called with USING")));
        // ENTRY adds an entry point after the main one, with its own name and USING list; a quoted
        // name is unquoted and upper-cased.
        if (vw == wordNumber("ENTRY")) {
            ++i;
            EntryPoint e;
            e.line = l;
            if (!atEnd()) {
                e.name = cur().text;
                if (cur().kind == Tok::Literal)
                    e.name = e.name.mid(1, e.name.size() - 2).toUpper();
                ++i;
            }
            usingList(e.params);
            prog->entries.push_back(std::move(e));
            return;
        }
        // SORT and MERGE record each INPUT or OUTPUT PROCEDURE [IS] name [THRU name] as a PERFORM
        // and a Perform step; their other operands are skipped up to the next verb or stop.
        if (vw == wordNumber("SORT") || vw == wordNumber("MERGE")) {
            ++i;
            while (!stopHere(0) && !(cur().kind == Tok::Word && isVerb(cur()))) {
                if ((curIs("INPUT") || curIs("OUTPUT")) && peekIs(1, "PROCEDURE")) {
                    i += 2;
                    if (curIs("IS"))
                        ++i;
                    if (!atEnd()) {
                        para->performs.push_back({cur().text, QString(), l, false, false});
                        if (peekIs(1, "THRU") || peekIs(1, "THROUGH")) {
                            para->performs.back().thru = i + 2 < t.size() ? t[i + 2].text : QString();
                            // Lands on the THRU name, which the ++i below steps past.
                            i += 2;
                        }
                        step(FlowStep::Perform, l, para->performs.back().target, para->performs.back().thru);
                    }
                }
                ++i;
            }
            return;
        }
        // Every other verb is stepped over, and the rest of its statement is read by genericTail.
        ++i;
        genericTail(depth, v, vw);
    }

    // The rest of a statement: operands, then conditional phrases with their
    // statements, then the optional scope terminator.
    void genericTail(int depth, const QString &verb, quint16 vw)
    {
        static const WordFlags scoped{"READ", "WRITE", "REWRITE", "DELETE", "START", "RETURN", "COMPUTE", "ADD",
                                      "SUBTRACT", "MULTIPLY", "DIVIDE", "STRING", "UNSTRING", "ACCEPT", "DISPLAY",
                                      "INVOKE", "XML", "JSON", "CALL", "RECEIVE"};
        // The expected terminator is END- plus the verb as written, for the verbs that have one.
        const QString terminator = scoped.contains(vw) ? QStringLiteral("END-") + verb : QString();
        bool output = false;
        const bool targetsAfterTo = vw == wordNumber("MOVE") || vw == wordNumber("ADD")
                                    || vw == wordNumber("SET") || vw == wordNumber("INITIALIZE");
        // COMPUTE, ACCEPT and INITIALIZE start by naming receivers; READ starts with its file as
        // an input, and other verbs also start with inputs.
        if (vw == wordNumber("COMPUTE") || vw == wordNumber("READ") || vw == wordNumber("ACCEPT")
            || vw == wordNumber("INITIALIZE"))
            output = vw != wordNumber("READ");
        const size_t operands = i;
        // A CALL or INVOKE argument may be one the callee fills; SET names its receivers first.
        flowReads = vw != wordNumber("CALL") && vw != wordNumber("INVOKE") && vw != wordNumber("SET");
        while (!stopHere(StopPhrase) && !(cur().kind == Tok::Word && isVerb(cur()))
               && !(curIs("NEXT") && peekIs(1, "SENTENCE"))) {
            // The mode switches as the operands go by. TO (for MOVE, ADD, SET and INITIALIZE),
            // GIVING and INTO start outputs, while COMPUTE's = and WRITE's FROM go back to inputs.
            // COMPUTE X = Y + 1 gives X as an output and Y as an input.
            if (curIs("TO") && targetsAfterTo)
                output = true;
            else if (curIs("GIVING") || curIs("INTO"))
                output = true;
            else if (cur().kind == Tok::Op && cur().named("=") && vw == wordNumber("COMPUTE"))
                output = false;
            else if (curIs("FROM") && vw == wordNumber("WRITE"))
                output = false;
            else
                noteUse(output);
            ++i;
        }
        flowReads = true;
        // noteReceivers builds the Write steps from the whole operand range by its own rules.
        noteReceivers(vw, operands, i);
        static const WordFlags conditional{"READ", "WRITE", "REWRITE", "DELETE", "START", "RETURN", "COMPUTE", "ADD", "SUBTRACT",
                                           "MULTIPLY", "DIVIDE", "STRING", "UNSTRING", "CALL", "ACCEPT", "DISPLAY", "INVOKE",
                                           "XML", "JSON", "RECEIVE"};
        bool phrases = false;
        // Only conditional verbs take phrases. Each phrase reads its statements until the next
        // phrase, so READ F AT END ... NOT AT END ... has two phrases.
        while (conditional.contains(vw) && phraseStart()) {
            phrases = true;
            phrase(depth);
        }
        if (!terminator.isEmpty()) {
            // The matching terminator closes the statement. Another terminator after phrases at
            // the top level is reported and consumed; at deeper levels it is left for the
            // enclosing statement, as an END-IF after READ ... AT END ... inside an IF.
            if (!atEnd() && cur().kind == Tok::Word && cur().text == terminator) {
                ++i;
            } else if (!atEnd() && isTerminator(cur()) && phrases && depth == 0) {
                scopeFault(cur().line, cur().line,
                          QStringLiteral("%1 does not close %2").arg(cur().text, verb));
                ++i;
            }
        }
    }

    // Consumes a phrase's opening words and records it as a decision named by its first word (NOT
    // ON SIZE ERROR is a NOT decision), then reads its statements one level deeper until the next
    // phrase or stop.
    void phrase(int depth)
    {
        const size_t start = i;
        if (curIs("NOT"))
            ++i;
        while (!atEnd() && (curIs("AT") || curIs("ON") || curIs("END") || curIs("INVALID") || curIs("KEY")
                            || curIs("SIZE") || curIs("ERROR") || curIs("EXCEPTION") || curIs("OVERFLOW")
                            || curIs("END-OF-PAGE") || curIs("EOP")))
            ++i;
        decision(depth + 1, t[start].text, start, i);
        nest(depth + 1);
        statements(depth + 1, StopPhrase);
    }

    // Reads one IF branch. NEXT SENTENCE as a whole branch counts as a statement and is reported.
    // ELSE ends the THEN branch through stopHere.
    void branch(int depth)
    {
        nest(depth);
        if (curIs("NEXT") && peekIs(1, "SENTENCE")) {
            ++para->statements;
            violation(RuleNextSentence, line(), line(), QStringLiteral("NEXT SENTENCE"));
            i += 2;
            return;
        }
        statements(depth, StopElse);
    }

    // Consumes the expected terminator. A different one is reported, from the opening line to its
    // own, and consumed all the same.
    void closeScope(Word terminator, int openedAt)
    {
        if (curIs(terminator)) {
            ++i;
            return;
        }
        if (!atEnd() && cur().kind == Tok::Word && isTerminator(cur())) {
            scopeFault(openedAt, cur().line,
                      QStringLiteral("%1 where %2 was expected").arg(cur().text, QLatin1String(terminator.text())));
            ++i;
        }
        // Otherwise the period (or an outer ELSE/WHEN) closes the statement implicitly.
    }

    // Reads PERFORM in either form. It is inline when the word after PERFORM is not a word, is a
    // loop keyword, is followed by TIMES, or is a verb: PERFORM 3 TIMES and PERFORM UNTIL X are
    // inline, while PERFORM P and PERFORM P 3 TIMES are not.
    void perform(int depth, int l)
    {
        ++i;
        const bool inlineForm = atEnd() || cur().kind != Tok::Word || curIs("VARYING") || curIs("UNTIL")
                                || curIs("WITH") || curIs("TEST") || curIs("FOREVER") || peekIs(1, "TIMES")
                                || (cur().text.size() && cur().text[0].isDigit() && peekIs(1, "TIMES"))
                                || isVerb(cur());
        if (!inlineForm) {
            ProcRef ref{cur().text, QString(), l};
            ++i;
            // A section qualifier after the name, OF or IN, is skipped.
            if ((curIs("OF") || curIs("IN")) && i + 1 < t.size())
                i += 2;
            if (curIs("THRU") || curIs("THROUGH")) {
                ++i;
                if (!atEnd()) {
                    ref.thru = cur().text;
                    ++i;
                }
                if ((curIs("OF") || curIs("IN")) && i + 1 < t.size())
                    i += 2;
            }
            // A repeated out-of-line PERFORM gets a PerformWrites step ahead of the loop clause's
            // steps, so the procedure's stores come before the condition's reads: PERFORM P UNTIL
            // X > 0 gives PerformWrites P, Read X, Perform P.
            const size_t before = para->flow.size();
            ref.repeated = loopClause(depth);
            if (ref.repeated)
                para->flow.insert(para->flow.begin() + qsizetype(before), FlowStep{FlowStep::PerformWrites, l, ref.target, ref.thru});
            para->performs.push_back(ref);
            step(FlowStep::Perform, l, ref.target, ref.thru);
            return;
        }
        // An inline PERFORM reads its body one level deeper until END-PERFORM or another stop;
        // when it repeats, repeatFrom copies the stores of the clause and body ahead of them.
        const size_t loopStart = para->flow.size();
        const bool repeated = loopClause(depth);
        statements(depth + 1, StopSentence);
        if (repeated)
            repeatFrom(loopStart);
        if (curIs("END-PERFORM")) {
            ++i;
        } else if (!atEnd() && cur().kind == Tok::Word && isTerminator(cur())) {
            scopeFault(l, cur().line,
                      QStringLiteral("%1 where END-PERFORM was expected").arg(cur().text));
            ++i;
        } else {
            // An inline PERFORM ended by a period, ELSE or WHEN is reported from its line to the
            // current one.
            scopeFault(l, line(), QStringLiteral("PERFORM without END-PERFORM"));
        }
    }

    // TIMES, UNTIL, VARYING ... AFTER; returns whether it repeats.
    bool loopClause(int depth)
    {
        // WITH TEST BEFORE or AFTER is stepped over as two tokens, and "n TIMES" returns at once.
        // VARYING and AFTER record their counter as written and skip to UNTIL, whose condition is
        // read as a decision: VARYING I FROM 1 BY 1 UNTIL I > 10 writes I, then reads it. The FROM
        // and BY values are not recorded.
        bool loop = false;
        if (curIs("WITH"))
            ++i;
        if (curIs("TEST")) {
            i += 2;
        }
        if (!atEnd() && peekIs(1, "TIMES") && (cur().kind == Tok::Word)) {
            i += 2;
            return true;
        }
        while (curIs("VARYING") || curIs("UNTIL") || curIs("AFTER")) {
            loop = true;
            const bool until = curIs("UNTIL");
            ++i;
            if (until) {
                condition(depth + 1, "UNTIL");
            } else {
                if (!atEnd() && cur().kind == Tok::Word)
                    step(FlowStep::Write, cur().line, cur().text);   // the loop's counter
                while (!atEnd() && !curIs("UNTIL") && cur().kind != Tok::Period
                       && !(cur().kind == Tok::Word && isVerb(cur())))
                    ++i;
            }
        }
        return loop;
    }

    // EXEC ... END-EXEC stays one statement; CICS transfers of control and
    // HANDLE labels are noted.
    void execBlock(Paragraph *owner)
    {
        const int l = line();
        ++i;
        const QString kind = atEnd() ? QString() : cur().text;
        const quint16 kindWord = atEnd() ? 0 : cur().word;
        // The word after EXEC flags the program as using CICS, SQL or DLI; the word after that is
        // taken as the command, such as LINK or HANDLE.
        if (prog) {
            if (kindWord == wordNumber("CICS"))
                prog->cics = true;
            else if (kindWord == wordNumber("SQL"))
                prog->sql = true;
            else if (kindWord == wordNumber("DLI"))
                prog->dli = true;
        }
        const quint16 command = i + 1 < t.size() ? t[i + 1].word : 0;
        // Every word in the block becomes a Write step in para, not owner, so these are dropped
        // before the procedure division.
        while (!atEnd() && !curIs("END-EXEC")) {
            // Any name in the block may be a host variable the command fills.
            if (cur().kind == Tok::Word)
                step(FlowStep::Write, cur().line, cur().text);
            // A period followed by a program start or a verb ends the block as one without
            // END-EXEC, so the rest of the source is not read as part of it.
            if (cur().kind == Tok::Period && i + 1 < t.size()
                && (programStart() || (t[i + 1].kind == Tok::Word && isVerb(t[i + 1]))))
                break;
            // In CICS, name(argument) pairs are checked: PROGRAM(name) under LINK or XCTL becomes
            // a call, unquoted and upper-cased, and a word in parentheses under HANDLE becomes a
            // reference.
            if (owner && kindWord == wordNumber("CICS") && i + 2 < t.size() && cur().kind == Tok::Word
                && t[i + 1].kind == Tok::LParen) {
                const Token &arg = t[i + 2];
                if ((curIs("PROGRAM")) && (command == wordNumber("LINK") || command == wordNumber("XCTL"))) {
                    QString target = arg.text;
                    if (arg.kind == Tok::Literal)
                        target = target.mid(1, target.size() - 2).toUpper();
                    owner->calls.push_back({target, QString(), l, false, false});
                } else if (command == wordNumber("HANDLE") && arg.kind == Tok::Word) {
                    owner->references << arg.text;
                }
            }
            ++i;
        }
        if (curIs("END-EXEC")) {
            ++i;
        } else {
            scopeFault(l, line(), QStringLiteral("EXEC %1 without END-EXEC").arg(kind));
        }
        // CICS RETURN or XCTL makes the paragraph's end unreachable at any depth.
        if (owner && kindWord == wordNumber("CICS")
            && (command == wordNumber("RETURN") || command == wordNumber("XCTL")))
            owner->endReachable = false;
    }
};

} // namespace

// Parses all tokens in one pass and returns the programs, copybook markers and faults found; the
// checkpoint is called from the parser's loops through tick().
ParseResult parse(const std::vector<Token> &tokens, const Checkpoint &checkpoint)
{
    ParseResult res;
    Parser p(tokens, checkpoint, res);
    // Programs live in a vector that grows while nested ones are read, so
    // reserve for the deepest nesting any source has.
    p.open.reserve(64);
    // A single END PROGRAM anywhere switches the whole source to the nesting rules in
    // beginProgram.
    for (size_t k = 0; k + 1 < tokens.size(); ++k)
        if (tokens[k].is("END") && tokens[k + 1].is("PROGRAM")) {
            p.usesEndProgram = true;
            break;
        }
    // Fills res; each program is added as it finishes, so nested ones come before their parent.
    p.run();
    // Nested programs finish before their parent: list them in source order.
    std::stable_sort(res.programs.begin(), res.programs.end(),
                     [](const Program &a, const Program &b) { return a.line < b.line; });
    return res;
}

} // namespace Cobol
