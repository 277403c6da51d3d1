#pragma once
// A generated COBOL system for the benchmarks: numbered programs of a given
// size with paragraphs, conditions, comments and COPY ... REPLACING of the
// system's copybooks (record layouts of twelve fields).

#include "TextFile.h"

#include <QString>
#include <QStringList>

namespace CobolBenchSystem {

// A fixed-form line: sequence number n, then the text from column 8.
inline QString line(int n, const QString &text)
{
    return QStringLiteral("%1 %2").arg(n, 6, 10, QLatin1Char('0')).arg(text, -65);
}

// Program p of a generated system: size lines (at least 20), copying four of
// the system's copybooks.
inline QStringList program(int p, int size, int copybooks)
{
    QStringList l;
    int n = 0;
    const auto add = [&](const QString &t) { l << line(n += 10, t); };
    const auto comment = [&](const QString &t) { l << line(n += 10, t).replace(6, 1, u'*'); };
    add(QStringLiteral(" IDENTIFICATION DIVISION."));
    add(QStringLiteral(" PROGRAM-ID. PGM%1.").arg(p, 5, 10, QLatin1Char('0')));
    add(QStringLiteral(" DATA DIVISION."));
    add(QStringLiteral(" WORKING-STORAGE SECTION."));
    for (int c = 0; c < 4; ++c)
        add(QStringLiteral("     COPY CPY%1 REPLACING ==:P:== BY ==W%2==.").arg((p + c * 7) % copybooks, 3, 10, QLatin1Char('0')).arg(c));
    add(QStringLiteral(" 01  WS-COUNT   PIC S9(7) COMP-3 VALUE ZERO."));
    add(QStringLiteral(" 01  WS-FLAG    PIC X."));
    add(QStringLiteral(" LINKAGE SECTION."));
    add(QStringLiteral(" 01  LK-AREA    PIC X(100)."));
    add(QStringLiteral(" PROCEDURE DIVISION USING LK-AREA."));
    add(QStringLiteral(" MAIN-PARA."));
    int para = 0;
    while (l.size() < size - 5) {
        if (l.size() % 40 == 0) {
            add(QStringLiteral("     PERFORM WORK-%1.").arg(para));
            add(QStringLiteral(" WORK-%1.").arg(para++));
        }
        switch (l.size() % 8) {
        case 0: add(QStringLiteral("     IF WS-COUNT > 100 AND WS-FLAG = 'Y'")); break;
        case 1: add(QStringLiteral("        MOVE W0-FIELD-1 TO W1-FIELD-2")); break;
        case 2: add(QStringLiteral("     ELSE")); break;
        case 3: add(QStringLiteral("        ADD 1 TO WS-COUNT")); break;
        case 4: add(QStringLiteral("     END-IF")); break;
        case 5: comment(QStringLiteral("    A COMMENT ABOUT THE NEXT STATEMENT")); break;
        case 6: add(QStringLiteral("     EVALUATE TRUE WHEN WS-FLAG = 'A' CONTINUE WHEN OTHER CONTINUE END-EVALUATE")); break;
        default: add(QStringLiteral("     COMPUTE WS-COUNT = WS-COUNT * 2 + 1")); break;
        }
    }
    add(QStringLiteral("     GOBACK."));
    while (l.size() < size)
        comment(QStringLiteral("    END OF PROGRAM"));
    return l;
}

// The copybooks CPY000.cpy ... into folder.
inline void writeCopybooks(const QString &folder, int count)
{
    for (int c = 0; c < count; ++c) {
        QStringList l;
        int n = 0;
        l << line(n += 10, QStringLiteral("*   RECORD LAYOUT %1").arg(c)).replace(6, 1, u'*');
        l << line(n += 10, QStringLiteral(" 01  :P:-REC-%1.").arg(c));
        for (int f = 0; f < 12; ++f)
            l << line(n += 10, QStringLiteral("     05  :P:-FIELD-%1   PIC %2.").arg(f).arg(f % 3 ? "X(10)" : "S9(7)V99 COMP-3"));
        TextFile::writeLines(folder + QStringLiteral("/CPY%1.cpy").arg(c, 3, 10, QLatin1Char('0')), l);
    }
}

} // namespace CobolBenchSystem
