/*
 * Builds the text of defect, change and project scan results: two leading text lines, then an XML
 * document with CRLF line ends. defectResult and changeResult each write one block per origin in
 * the order Devl, Test, Mngr, User, then one block per component, then fixed quality ratios. The
 * Total, Weigh and Impact lines come from defectBlock and changeBlock, computed from the counts
 * they receive. projectResult writes an empty organisation entity followed by one entity per
 * member. Every figure reaches the text as the test gives it, so a test knows exactly what a
 * reader of these files should compute.
 */
#pragma once
// Scanner results as the document scanner writes them (two leading lines,
// then the metrics document), for the archive and statistics tests and the
// benchmark.

#include <QString>
#include <QStringList>

#include <array>

namespace StatisticsFixture {

// Counters per origin, in the order Fatal, Major, Media, Minor, Unknown.
using TCounts = std::array<QString, 5>;

// Turns five integers into counter text in the order Fatal, Major, Media, Minor, Unknown;
// counts(1, 2, 3, 4, 5) gives "1" through "5".
inline TCounts counts(int fatal, int major, int media, int minor, int unknown)
{
    return {QString::number(fatal), QString::number(major), QString::number(media), QString::number(minor),
            QString::number(unknown)};
}

// A Defects element: attribute="value" with the counters <Name>_<s>.
inline QString defectBlock(const QString &attribute, const QString &value, const TCounts &c, const QString &s)
{
    // The total adds all five counters, Unknown included. The counters are parsed back from text
    // with toInt, so a non-numeric entry counts as 0.
    const int total = c[0].toInt() + c[1].toInt() + c[2].toInt() + c[3].toInt() + c[4].toInt();
    // The weight is 8, 4, 2 and 1 per Fatal, Major, Media and Minor defect and leaves Unknown out.
    // For counts(1, 2, 3, 4, 5) that gives 8 + 8 + 6 + 4 = 26, against a total of 15.
    const int weighted = 8 * c[0].toInt() + 4 * c[1].toInt() + 2 * c[2].toInt() + c[3].toInt();
    // Every element name carries the suffix s. The same block therefore serves the per-origin
    // counters (for example Fatal_Devl_Defects) and the per-component ones (Fatal_Comp_Defects).
    return QStringLiteral("      <Defects %1=\"%2\">\r\n").arg(attribute, value)
        + QStringLiteral("        <Fatal_%1>%2</Fatal_%1>\r\n").arg(s, c[0])
        + QStringLiteral("        <Major_%1>%2</Major_%1>\r\n").arg(s, c[1])
        + QStringLiteral("        <Media_%1>%2</Media_%1>\r\n").arg(s, c[2])
        + QStringLiteral("        <Minor_%1>%2</Minor_%1>\r\n").arg(s, c[3])
        + QStringLiteral("        <Unkno_%1>%2</Unkno_%1>\r\n").arg(s, c[4])
        + QStringLiteral("        <Total_%1>%2</Total_%1>\r\n").arg(s).arg(total)
        + QStringLiteral("        <Weigh_%1>%2</Weigh_%1>\r\n").arg(s).arg(weighted)
        + QStringLiteral("      </Defects>\r\n");
}

// One component's name and counters, written after the four origin blocks with the attribute comp.
struct TComponentCounts
{
    QString Name;
    TCounts Counts;
};

// A defect scan of one system: the four origins and the components.
inline QString defectResult(const QString &product, const QString &system, const QString &version,
                            const std::array<TCounts, 4> &origins, const QList<TComponentCounts> &components = {})
{
    // The origins in the order of the origins array: origins[0] is Devl and origins[3] is User.
    static const char *const who[] = {"Devl", "Test", "Mngr", "User"};
    // The two scanner lines come before the XML declaration, so a reader of the file must skip
    // them to reach the metrics document.
    QString text = QStringLiteral("DEFIScan result\r\nscanned 2026-12-13\r\n"
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<QMETRICS>\r\n")
        + QStringLiteral("  <METRIC_FILE Product=\"%1\" System=\"%2\" Version=\"%3\" Date=\"131226\" Source=\"DEFIScan\"/>\r\n")
              .arg(product, system, version)
        + QStringLiteral("  <METRIC_ENTITY Entity=\"System\" EName=\"%1\" EType=\"PR\">\r\n    <Quantity_Metrics>\r\n").arg(system);
    for (int i = 0; i < 4; ++i)
        text += defectBlock(QStringLiteral("type"), QLatin1String(who[i]), origins[i],
                            QLatin1String(who[i]) + QStringLiteral("_Defects"));
    // Components follow the origins in list order. With the default empty list only the four
    // origin blocks are written.
    for (const TComponentCounts &c : components)
        text += defectBlock(QStringLiteral("comp"), c.Name, c.Counts, QStringLiteral("Comp_Defects"));
    // The quality ratios are fixed and differ from those of changeResult, so a test can tell the
    // two result kinds apart by them.
    text += QStringLiteral("    </Quantity_Metrics>\r\n    <Quality_Metrics>\r\n"
                           "      <Completeness>0.9</Completeness>\r\n      <Conformity>0.8</Conformity>\r\n"
                           "      <Quality>0.7</Quality>\r\n      <Impact>0.6</Impact>\r\n"
                           "    </Quality_Metrics>\r\n  </METRIC_ENTITY>\r\n</QMETRICS>\r\n");
    return text;
}

// A change scan: per origin Extend, Adapt, Perfect, Convert, Integr and the impact.
struct TChangeCounts
{
    // One count per change kind, in the order of names in changeBlock. The braces zero-initialise
    // the array, so kinds a test leaves unset are written as 0.
    std::array<int, 5> Counts{};
    // Written as given and not derived from the counts.
    QString Impact = QStringLiteral("0.0");
};

inline QString changeBlock(const QString &attribute, const QString &value, const QString &suffix, const TChangeCounts &c)
{
    static const char *const names[] = {"Extend", "Adapt", "Perfect", "Convert", "Integr"};
    QString text = QStringLiteral("      <Changes %1=\"%2\">\r\n").arg(attribute, value);
    int total = 0;
    for (int i = 0; i < 5; ++i) {
        // Each element name is the kind plus the suffix, for example Extend_Devl_Changes.
        text += QStringLiteral("        <%1_%2>%3</%1_%2>\r\n").arg(QLatin1String(names[i]), suffix).arg(c.Counts[i]);
        total += c.Counts[i];
    }
    // The total is the plain sum of the five kinds: counts {1, 2, 3, 4, 5} give 15.
    text += QStringLiteral("        <Total_%1>%2</Total_%1>\r\n").arg(suffix).arg(total);
    text += QStringLiteral("        <Impact_%1>%2</Impact_%1>\r\n").arg(suffix, c.Impact);
    return text + QStringLiteral("      </Changes>\r\n");
}

inline QString changeResult(const QString &product, const QString &system, const QString &version,
                            const std::array<TChangeCounts, 4> &origins,
                            const QList<QPair<QString, TChangeCounts>> &components = {})
{
    static const char *const who[] = {"Devl", "Test", "Mngr", "User"};
    // Unlike the defect result, the second leading line is empty.
    QString text = QStringLiteral("CHNG scan\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<EMETRICS>\r\n")
        + QStringLiteral("  <METRIC_FILE Product=\"%1\" System=\"%2\" Version=\"%3\" Date=\"131226\" Source=\"DEFIScan\"/>\r\n")
              .arg(product, system, version)
        + QStringLiteral("  <METRIC_ENTITY Entity=\"System\" EName=\"%1\" EType=\"CR\">\r\n    <Quantity_Metrics>\r\n").arg(system);
    for (int i = 0; i < 4; ++i)
        text += changeBlock(QStringLiteral("type"), QLatin1String(who[i]), QLatin1String(who[i]) + QStringLiteral("_Changes"),
                            origins[i]);
    // Each pair gives a component's name and its counts.
    for (const auto &[name, c] : components)
        text += changeBlock(QStringLiteral("comp"), name, QStringLiteral("Comp_Changes"), c);
    text += QStringLiteral("    </Quantity_Metrics>\r\n    <Quality_Metrics>\r\n"
                           "      <Completeness>0.5</Completeness>\r\n      <Conformity>0.4</Conformity>\r\n"
                           "      <Quality>0.3</Quality>\r\n      <Impact>0.2</Impact>\r\n"
                           "    </Quality_Metrics>\r\n  </METRIC_ENTITY>\r\n</EMETRICS>\r\n");
    return text;
}

// One member entity of a project result. Dates are written as given and the four figures as
// integers.
struct TProjectMember
{
    QString EName, EType, Start, End;
    int HeadCount = 0, Effort = 0, Time = 0, Costs = 0;
    bool ScannerNames = true;   // "Time" and "Costs" as the scanner writes them
};

inline QString projectResult(const QString &product, const QString &organisation, const QString &version,
                             const QList<TProjectMember> &members)
{
    // The organisation entity is closed at once and carries no figures; member entities follow it
    // as siblings.
    QString text = QStringLiteral("TIME scan\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<PMETRICS>\r\n")
        + QStringLiteral("  <METRIC_FILE Product=\"%1\" Organisation =\"%2\" Version=\"%3\" Date=\"131226\" Source=\"TIMESCAN\"/>\r\n")
              .arg(product, organisation, version)
        + QStringLiteral("  <METRIC_ENTITY Entity=\"Project\" EName=\"%1\" EType=\"Organisation\">\r\n  </METRIC_ENTITY>\r\n")
              .arg(organisation);
    for (const TProjectMember &m : members) {
        // With ScannerNames false the time and cost elements take the longer names, so a test can
        // write either spelling.
        const QString time = m.ScannerNames ? QStringLiteral("Time") : QStringLiteral("ElapsedTime");
        const QString costs = m.ScannerNames ? QStringLiteral("Costs") : QStringLiteral("Accumulated_Costs");
        text += QStringLiteral("  <METRIC_ENTITY EName=\"%1\" EType=\"%2\">\r\n").arg(m.EName, m.EType)
            + QStringLiteral("    <StartDate>%1</StartDate>\r\n    <EndDate>%2</EndDate>\r\n").arg(m.Start, m.End)
            + QStringLiteral("    <HeadCount>%1</HeadCount>\r\n").arg(m.HeadCount)
            + QStringLiteral("    <Effort Unit=\"Months\">%1</Effort>\r\n").arg(m.Effort)
            + QStringLiteral("    <%1 Unit=\"Months\">%2</%1>\r\n").arg(time).arg(m.Time)
            + QStringLiteral("    <%1 Unit=\"EUR\">%2</%1>\r\n").arg(costs).arg(m.Costs)
            + QStringLiteral("  </METRIC_ENTITY>\r\n");
    }
    // The root closes after the last member; with no members only the organisation entity is
    // inside.
    return text + QStringLiteral("</PMETRICS>\r\n");
}

} // namespace StatisticsFixture
