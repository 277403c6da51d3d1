/*
 * Builds metric summary XML in the layout the analysers write, from a set of figures, and writes
 * text to a path after creating its folder. A test fills a TFigures, changing only the fields it
 * needs from their defaults, and passes it to summary to get the text. It then hands that text to
 * write and uses the returned path in a file list or a comparison. The code field decides which
 * kind-specific elements follow the common counters.
 */
#pragma once
// Metric summaries as the analysers write them, with figures a test sets.

#include "TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace CompoundFixture {

// The defaults describe one procedural-code system of product Prod with 1000 statements. The three
// ratios are kept as text so that a test can put a non-numeric value into a summary.
struct TFigures
{
    QString code = QStringLiteral("CMETRICS");
    QString product = QStringLiteral("Prod");
    QString system = QStringLiteral("Batch");
    int sources = 10, lines = 1000, stmts = 1000, defis = 1;
    QString complexity = QStringLiteral("0.20"), quality = QStringLiteral("0.80"), conformity = QStringLiteral("0.50");
};

// A summary as the analysers write it; the elements follow the kind.
inline QString summary(const TFigures &f)
{
    QStringList x{QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"),
                  QStringLiteral("<!--DOCTYPE %1 SYSTEM \"x.xsd\"-->").arg(f.code), QStringLiteral("<%1>").arg(f.code),
                  QStringLiteral(" <METRIC_FILE Product=\"%1\" System=\"%2\" Date=\"2026-01-01\"/>").arg(f.product, f.system),
                  QStringLiteral(" <METRIC_ENTITY Entity=\"System\">")};
    // Appends one element line per call, in call order. Every element gets the same caption.
    const auto el = [&x](const QString &name, const QString &value) {
        x << QStringLiteral("  <%1 Caption=\"c\">%2</%1>").arg(name, value);
    };
    el("Nr_Sources", QString::number(f.sources));
    el("Nr_Lines", QString::number(f.lines));
    // Code lines are half and comment lines a quarter of all lines, by integer division: 1000
    // lines give 500 and 250.
    el("Nr_Code_Lines", QString::number(f.lines / 2));
    el("Nr_Comment_Lines", QString::number(f.lines / 4));
    el("Nr_Data_Points", "3");
    el("Nr_Func_Points", "5");
    // Major, media and minor violations are defis, 2×defis and 3×defis, so defis 10 gives 10, 20
    // and 30.
    el("Nr_Major_Defis", QString::number(f.defis));
    el("Nr_Media_Defis", QString::number(2 * f.defis));
    el("Nr_Minor_Defis", QString::number(3 * f.defis));
    el("Conformity", f.conformity);
    // CMETRICS and OMETRICS share one element set and differ only in the data-definition element's
    // name. IMETRICS has its own set, and every other code, DBMETRIC included, gets the database
    // elements.
    if (f.code == QLatin1String("CMETRICS") || f.code == QLatin1String("OMETRICS")) {
        el("Nr_Modules", "4");
        el(f.code == QLatin1String("CMETRICS") ? "Nr_Data_Definitions" : "Nr_Variables", "7");
        el("Nr_Stmts", QString::number(f.stmts));
        el("Nr_TestCases", "6");
        el("Nr_Objt_Points", "9");
        el("Program_Complexity", f.complexity);
        el("Program_Quality", f.quality);
    } else if (f.code == QLatin1String("IMETRICS")) {
        // Here stmts fills the kind's size element (interfaces here, tables below), so one field
        // sets each kind's size.
        el("Nr_Interfaces", QString::number(f.stmts));
        el("Nr_Attributes", "11");
        el("Nr_Test_Cases", "13");
        el("Interface_Complexity", f.complexity);
        el("Interface_Quality", f.quality);
    } else {
        el("Nr_Tables", QString::number(f.stmts));
        el("Nr_Records", "1");
        el("Nr_Segments", "2");
        el("Nr_Attributes", "11");
        el("Nr_TestCases", "0");
        el("DB_Complexity", f.complexity);
        el("DB_Quality", f.quality);
    }
    x << QStringLiteral(" </METRIC_ENTITY>") << QStringLiteral("</%1>").arg(f.code);
    return TextFile::joinLines(x);
}

inline QString write(const QString &path, const QString &text)
{
    // mkpath creates any missing parent folders, so a test can write straight into nested paths
    // below a temporary directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    TextFile::writeText(path, text);
    return path;
}

} // namespace CompoundFixture
