/*
 * Holds a fixed table of shell kinds and picks the row for the running program from its file name
 * and a host tag. The kind number of that row is the key that the kind predicates, InitialJobPath,
 * KindPresentation and KindActions take. It also parses the shell's command line, builds the tool
 * root and the open command used to register the job file type, and finds the job to open at
 * start. It also lists the language button groups for each page, which the settings code looks up
 * as ini keys.
 */
#include "ShellKinds.h"

#include "SharedRoutinesCommon.h"

#include <QFileInfo>

namespace Ostrin {

namespace {

// Fills a TAnalTypeConstants in brace order, so the argument order here must follow the struct's
// field order; every string is converted as Latin-1, and the tools folder is the same "Tools" for
// every row.
TAnalTypeConstants row(quint8 kind, int icon, const char *name, const char *caption, const char *install,
                       const char *suffix, const char *header, const char *extension, const char *dev,
                       const char *ini)
{
    return TAnalTypeConstants{kind,
                              icon,
                              QString::fromLatin1(name),
                              QString::fromLatin1(caption),
                              QStringLiteral("Tools"),
                              QString::fromLatin1(install),
                              QString::fromLatin1(suffix),
                              QString::fromLatin1(header),
                              QString::fromLatin1(extension),
                              QString::fromLatin1(dev),
                              QString::fromLatin1(ini)};
}

} // namespace

// Built once on first call as a function-local static. Rows are not in kind order (kind 2 comes
// before kind 1), so look rows up by name or kind, never by position. Each kind 0 to 8 appears
// once; main shells have an empty ini file name.
const QList<TAnalTypeConstants> &KindTable()
{
    // Paths in their stored form; callers read "\" as "/".
    static const QList<TAnalTypeConstants> table{
        row(0, 0, "Tarvell", "Tarvell main shell", "\\Measure\\Tarvell", "Audit", "KT Tarvell Job Definition", ".jtvl",
            "..\\_Ostrin_Family.Src\\Tarvell.INI", ""),
        row(2, 0, "Zemrik_Tarvell", "Tarvell from Zemrik", "\\Test\\Zemrik", "Audit", "KT Tarvell Job Definition",
            ".jtst", "..\\_Zemrik.Src\\Zemrik_Tarvell.INI", "Zemrik_Tarvell.INI"),
        row(1, 0, "Wexom_Tarvell", "Tarvell from Wexom", "\\Test\\Wexom", "Anal", "KT Tarvell Job Definition", ".jtst",
            "..\\_Zemrik.Src\\Wexom_Tarvell.INI", "Wexom_Tarvell.INI"),
        row(3, 1, "Mireth", "Mireth main shell", "\\Maintain\\Mireth", "ReDoc", "KT Mireth Job Definition", ".jmrt",
            "..\\_Ostrin_Family.Src\\Mireth.INI", ""),
        row(4, 1, "Quenbar_Mireth", "Mireth main shell", "\\Maintain\\Quenbar", "ReDoc", "KT Mireth Job Definition",
            ".jmrt", "..\\_Quenbar.Src\\Quenbar_Mireth.INI", "Quenbar_Mireth.INI"),
        row(5, 2, "Brisel", "Brisel main shell", "\\Test\\Brisel", "Anal", "KT Brisel Job Definition", ".jtst",
            "..\\_Ostrin_Family.Src\\Brisel.INI", ""),
        row(6, 2, "Wexom_Brisel", "Brisel from Wexom", "\\Test\\Wexom", "Anal", "KT Brisel Job Definition", ".jtst",
            "..\\_Zemrik.Src\\Wexom_Brisel.INI", "Wexom_Brisel.INI"),
        row(7, 3, "Cavoth", "Cavoth main shell", "\\Test\\Cavoth", "Inst", "KT Cavoth Job Definition", ".jcvt",
            "..\\_Ostrin_Family.Src\\Cavoth.INI", ""),
        row(8, 4, "Pelmar", "Pelmar main shell", "\\Measure\\Pelmar", "Scan", "KT Pelmar Job Definition", ".jPelmar",
            "..\\_Ostrin_Family.Src\\Pelmar.INI", ""),
    };
    // The reference stays valid for the whole run, since it points at the static.
    return table;
}

// Tags 1 to 4 give the AppName of a hosted row. Any other tag gives an empty string, which
// SelectApplicationKind reads as "no host".
QString HostTagName(int hostTag)
{
    switch (hostTag) {
    case 1: return QStringLiteral("Wexom_Brisel");
    case 2: return QStringLiteral("Wexom_Tarvell");
    case 3: return QStringLiteral("Quenbar_Mireth");
    case 4: return QStringLiteral("Zemrik_Tarvell");
    default: return QString();
    }
}

// Example: "Wexom.exe" gives the base name "wexom"; with tag 2 the name becomes "Wexom_Tarvell"
// and row kind 1 is returned. The tag is not checked against which host name matched, so "Wexom"
// with tag 3 selects Quenbar_Mireth. With an unknown tag, "wexom" matches no row and a
// default-constructed row comes back.
TAnalTypeConstants SelectApplicationKind(const QString &programName, int hostTag)
{
    // completeBaseName drops only the last suffix, so "a.b.exe" leaves "a.b".
    QString name = LowerCase(QFileInfo(FromStoredPath(programName)).completeBaseName());
    if (SameText(name, QStringLiteral("Wexom")) || SameText(name, QStringLiteral("Zemrik"))
        || SameText(name, QStringLiteral("Quenbar"))) {
        const QString hosted = HostTagName(hostTag);
        if (!hosted.isEmpty())
            name = hosted;
    }
    for (const TAnalTypeConstants &r : KindTable())
        if (SameText(r.AppName, name))
            return r;
    return TAnalTypeConstants{};
}

// The families follow the table: 0 to 2 Tarvell, 3 and 4 Mireth, 5 and 6 Brisel, 7 Cavoth, 8
// Pelmar. The hosted kinds 1, 2, 4 and 6 are exactly the rows with a non-empty ini file name and
// the names HostTagName can return.
bool IsAuditKind(int kind) { return kind >= 0 && kind <= 2; }
bool IsReDocKind(int kind) { return kind == 3 || kind == 4; }
bool IsTestSpecKind(int kind) { return kind == 5 || kind == 6; }
bool IsTestDocKind(int kind) { return kind == 7; }
bool IsScanKind(int kind) { return kind == 8; }
bool IsHostedKind(int kind) { return kind == 1 || kind == 2 || kind == 4 || kind == 6; }

// ---- Command line ------------------------------------------------------------------

TShellCommandLine TShellCommandLine::Parse(const QStringList &args)
{
    // Each option string is handed as written to CommandLineValue or CommandLineSwitch. HasRoot
    // can be true with an empty Root, which is why ToolRoot checks both.
    TShellCommandLine c;
    c.HasRoot = CommandLineValue(args, QStringLiteral("-Root:-R"), c.Root);
    c.Register = CommandLineSwitch(args, QStringLiteral("-Register:-Shell"));
    c.ShowAdvanced = CommandLineSwitch(args, QStringLiteral("-ShowAdvanced:-ShA"));
    QString autoRun;
    // Only "Anal" and "Scan" are recognised; any other value leaves AutoRun at its default.
    if (CommandLineValue(args, QStringLiteral("-AutoRun:-ar"), autoRun)) {
        if (SameText(autoRun, QStringLiteral("Anal")))
            c.AutoRun = TAutoRun::Analysis;
        else if (SameText(autoRun, QStringLiteral("Scan")))
            c.AutoRun = TAutoRun::PreScanner;
    }
    c.HasProj = CommandLineValue(args, QStringLiteral("-Proj:P"), c.Proj);
    return c;
}

// The command-line root wins only when it was given and is non-empty; otherwise the program folder
// is the base for ToolRootOf.
QString ToolRoot(const TAnalTypeConstants &row, const QString &programFolder, const TShellCommandLine &commandLine)
{
    const bool given = commandLine.HasRoot && !commandLine.Root.isEmpty();
    return ToolRootOf(given ? commandLine.Root : programFolder, row.ToolsFolder, row.InstallSubPath);
}

// Example: program "C:/x/Tarvell.exe", root "R", advanced gives "C:/x/Tarvell.exe" in quotes, then
// -sha -root "R" -proj "%1". The %1 is left unexpanded for the desktop to replace with the job
// file.
QString JobOpenCommand(const QString &programPath, const QString &toolRoot, bool advanced)
{
    return QLatin1Char('"') + programPath + QLatin1Char('"') + (advanced ? QStringLiteral(" -sha") : QString())
           + QStringLiteral(" -root \"") + toolRoot + QStringLiteral("\" -proj \"%1\"");
}

// Every registration step runs even when an earlier one failed, because each call sits before "&&
// ok" and so is never short-circuited. The result is true only if all four succeeded. The job
// header serves as the file type name for the icon and both verbs.
bool RegisterJobFileType(const TAnalTypeConstants &row, const QString &programPath, const QString &toolRoot)
{
    bool ok = RegisterFileExtension(row.JobExtension, row.JobHeader);
    // The desktop names icons, it has no icon index inside a program file.
    ok = RegisterFileTypeIcon(row.JobHeader, QStringLiteral("quenbar")) && ok;
    ok = RegisterFileTypeVerb(row.JobHeader, QStringLiteral("OpenAdvanced"),
                              QStringLiteral("Start job with advanced options enabled"),
                              JobOpenCommand(programPath, toolRoot, true))
         && ok;
    ok = RegisterFileTypeVerb(row.JobHeader, QStringLiteral("Open"), QStringLiteral("Start job"),
                              JobOpenCommand(programPath, toolRoot, false))
         && ok;
    return ok;
}

// ---- Host ------------------------------------------------------------------------------

QString InitialJobPath(int kind, const QString &jobExtension, const TShellHost &host,
                       const TShellCommandLine &commandLine)
{
    // A path counts as a job only if it is non-empty, the extension is non-empty, the name ends
    // with the extension in any case, and it is an existing regular file.
    const auto isJob = [&jobExtension](const QString &path) {
        return !path.isEmpty() && !jobExtension.isEmpty() && path.endsWith(jobExtension, Qt::CaseInsensitive)
               && QFileInfo(path).isFile();
    };
    // Kinds 1, 2 and 6 take the full job path from the host, kind 6 from its own field. The path
    // must still pass isJob.
    if (kind == 1 || kind == 2 || kind == 6) {
        const QString path = ExistingFileAnyCase(FromStoredPath(kind == 6 ? host.HostJobPath6 : host.HostJobPath));
        if (isJob(path))
            return path;
    } else if (kind == 4 && !host.HostJobPath.isEmpty()) {
        const QFileInfo fi(FromStoredPath(host.HostJobPath));
        // Example: "jobs/Plan 1.4" has suffix "4", so the base is "jobs/Plan 1". The candidates
        // are "jobs/Plan 1.jmrt" and then "jobs/Plan 1.4.jmrt", and the first that exists is
        // returned.
        const QString base = fi.suffix().isEmpty() ? fi.filePath()
                                                   : fi.filePath().left(fi.filePath().size() - fi.suffix().size() - 1);
        // The host builds the name from the version as the user wrote it, the
        // shell saved it with capitalised words: the same job in another case.
        // A version with a dot ("1.4") is no extension to replace.
        for (const QString &candidate : {base + jobExtension, fi.filePath() + jobExtension})
            if (const QString path = ExistingFileAnyCase(candidate); !path.isEmpty())
                return path;
    }
    // Reached for kinds 0, 3, 5, 7 and 8, and whenever the host path found nothing. The -proj
    // value is used only if it names an existing job file with this kind's extension.
    if (commandLine.HasProj && isJob(FromStoredPath(commandLine.Proj)))
        return FromStoredPath(commandLine.Proj);
    return QString();
}

// ---- Language buttons ------------------------------------------------------------------

QList<TLanguageGroup> LanguageGroups(TLanguagePage page)
{
    // Each group is a group box object name, its caption and its buttons as object name and
    // caption pairs. The button names double as ini keys in the settings, and the captions are
    // what ExcludeXmlOrSql matches on.
    switch (page) {
    case TLanguagePage::ProgrammingLanguages:
        return {{"GroupBoxProcedural", "Procedural languages",
                 {{"RadioButtonCob85", "COBOL 85"}, {"RadioButtonCob74", "COBOL 74"}, {"RadioButtonPLI", "PL/I"},
                  {"RadioButtonAssembler", "Assembler"}, {"RadioButtonNatural", "Natural"}, {"RadioButtonC", "C"},
                  {"RadioButtonPB", "PowerBuilder"}, {"RadioButtonWAA", "Mixed sources"}}},
                {"GroupBoxObjectOriented", "Object oriented languages",
                 {{"RadioButtonJava1", "Java"}, {"RadioButtonCpp", "C++"}, {"RadioButtonCSharp", "C#"}}},
                {"GroupBoxDataLanguages", "Data definitions",
                 {{"RadioButtonXML", "XML"}, {"RadioButtonSQLDB2", "SQL - DB2"}, {"RadioButtonSQLOracle", "SQL - Oracle"},
                  {"RadioButtonSQLMS", "SQL - MS"}}}};
    case TLanguagePage::TestSpecification:
        return {{"GroupBoxRequirements", "Requirement documents",
                 {{"RadioButtonReqText", "Requirement texts"}, {"RadioButtonReqDoc", "Requirement documents"}}},
                {"GroupBoxTestCaseAnalysis", "Test Case Analysis", {{"RadioButtonTestCases", "Test case files"}}}};
    case TLanguagePage::TestDocumentation:
        return {{"GroupBoxInstrLanguages", "Languages",
                 {{"RadioButtonInstCob", "COBOL"}, {"RadioButtonInstC", "C"}, {"RadioButtonInstJava", "Java"}}},
                {"GroupBoxUtilities", "Utility functions", {{"RadioButtonTestEval", "Test evaluation"}}}};
    case TLanguagePage::DocumentTypes:
        return {{"GroupBoxDocTypes", "Document types",
                 {{"RadioButtonDefects", "Problem reports"}, {"RadioButtonChanges", "Change requests"},
                  {"RadioButtonTimeSheets", "Time sheets"}}}};
    }
    // Reached only for a value outside the four enumerators.
    return {};
}

// Flattens every page's buttons in page, then group order, pairing each object name with the page
// it belongs to.
QList<std::pair<QString, TLanguagePage>> AllLanguageButtons()
{
    QList<std::pair<QString, TLanguagePage>> buttons;
    for (TLanguagePage page : {TLanguagePage::ProgrammingLanguages, TLanguagePage::TestSpecification,
                               TLanguagePage::TestDocumentation, TLanguagePage::DocumentTypes})
        for (const TLanguageGroup &g : LanguageGroups(page))
            for (const TLanguageButtonDef &b : g.buttons)
                buttons.append({QLatin1String(b.name), page});
    return buttons;
}

// ---- Per-kind presentation ------------------------------------------------------------

TKindPresentation KindPresentation(int kind)
{
    // Kinds outside 0 to 8 get a default-constructed presentation. Kinds 0 to 4 leave Page at its
    // default.
    TKindPresentation p;
    const TExtraButton preScanner{QStringLiteral("Start pre-scanner")};
    // By default an extra button is cloned from the Start Analysis button and is not placed below.
    const auto button = [](const char *action, TExtraButton::TClonedFrom from = TExtraButton::StartAnalysis,
                           bool below = false) { return TExtraButton{QString::fromLatin1(action), from, below}; };
    switch (kind) {
    case 0:
    case 1:
    case 2:
        p.PageCaption = QStringLiteral("Language selection");
        p.HelpFile = QStringLiteral("HELP_TARVELL.HLP");
        // Each entry pairs a control caption with its help context number. Several captions may
        // share one number, such as the three word list captions with 12.
        p.HelpContexts = {{QStringLiteral("Window"), 9999},
                          {QStringLiteral("Language selection"), 9},
                          {QStringLiteral("Names and datasets"), 10},
                          {QStringLiteral("Analysis parameters"), 11},
                          {QStringLiteral("Edit word list"), 12},
                          {QStringLiteral("Word list pages"), 12},
                          {QStringLiteral("Control word list"), 12},
                          {QStringLiteral("Actions menu"), 4},
                          {QStringLiteral("Command panel"), 4},
                          {QStringLiteral("File menu"), 3},
                          {QStringLiteral("Viewers menu"), 5},
                          {QStringLiteral("Logs menu"), 6},
                          {QStringLiteral("Help menu"), 7},
                          {QStringLiteral("Viewer pages"), 15},
                          {QStringLiteral("Start pre-scanner"), 13},
                          {QStringLiteral("Start Analysis"), 14},
                          {QStringLiteral("Control word types"), 19}};
        p.ExtraButtons = {preScanner, button("Rank modules"), button("ActSpecRanking"), button("Rank deficiencies"),
                          button("Calculate compound metrics", TExtraButton::StartAnalysis, true)};
        break;
    case 3:
    case 4:
        p.PageCaption = QStringLiteral("Language selection");
        p.HelpFile = QStringLiteral("HELP_MIRETH.HLP");
        // Mireth kinds set no help contexts.
        p.ExtraButtons = {preScanner, button("Convert export files"), button("Search")};
        break;
    case 5:
    case 6:
        p.Page = TLanguagePage::TestSpecification;
        p.PageCaption = QStringLiteral("Language selection");
        // Kind 6 hides the test case group and also gets no "Window" context and no "Create Test
        // Specificaton" button.
        p.TestCaseGroupHidden = kind == 6;
        p.HelpFile = QStringLiteral("HELP_BRISEL.HLP");
        if (kind == 5)
            p.HelpContexts << THelpContext{QStringLiteral("Window"), 9999};
        p.HelpContexts << THelpContext{QStringLiteral("Language selection"), 34}
                       << THelpContext{QStringLiteral("Names and datasets"), 36}
                       << THelpContext{QStringLiteral("Analysis parameters"), 38}
                       << THelpContext{QStringLiteral("Control Words"), 40}
                       << THelpContext{QStringLiteral("Edit word list"), 40}
                       << THelpContext{QStringLiteral("File menu"), 44}
                       << THelpContext{QStringLiteral("Actions menu"), 45}
                       << THelpContext{QStringLiteral("Command panel"), 45}
                       << THelpContext{QStringLiteral("Viewers menu"), 46}
                       << THelpContext{QStringLiteral("Viewer pages"), 46};
        p.ExtraButtons = kind == 5 ? QList<TExtraButton>{preScanner, button("Create Test Specificaton"),
                                                         button("Start test design")}
                                   : QList<TExtraButton>{preScanner, button("Start test design")};
        break;
    case 7:
        p.Page = TLanguagePage::TestDocumentation;
        p.PageCaption = QStringLiteral("Language or utility function selection");
        p.HelpFile = QStringLiteral("HELP_CAVOTH.HLP");
        p.HelpContexts = {{QStringLiteral("Window"), 9999},
                          {QStringLiteral("Page control"), 38},
                          {QStringLiteral("Language group"), 40},
                          {QStringLiteral("Names and datasets"), 41},
                          {QStringLiteral("Analysis parameters"), 42},
                          {QStringLiteral("Produce Test Profile"), 43},
                          {QStringLiteral("Produce Test Trace"), 43},
                          {QStringLiteral("Produce Test Coverage"), 43},
                          {QStringLiteral("Produce Test Metric"), 43}};
        // The five file-selection buttons are cloned from the AddFiles button instead of Start
        // Analysis.
        p.ExtraButtons = {preScanner,
                          button("Create Test Specificaton"),
                          button("Start test design"),
                          button("Produce Test Profile"),
                          button("Produce Test Trace"),
                          button("Produce Test Coverage"),
                          button("Produce Test Metric"),
                          button("Produce TestCase/Code Relations"),
                          button("Select TestCase file", TExtraButton::AddFiles),
                          button("Select Method file", TExtraButton::AddFiles),
                          button("Select test execution log", TExtraButton::AddFiles),
                          button("Select trace files", TExtraButton::AddFiles),
                          button("Select Defect file", TExtraButton::AddFiles)};
        break;
    case 8:
        p.Page = TLanguagePage::DocumentTypes;
        p.PageCaption = QStringLiteral("Select document type");
        p.HelpFile = QStringLiteral("HELP_PELMAR.HLP");
        p.HelpContexts = {{QStringLiteral("Window"), 9999}};
        p.ExtraButtons = {preScanner, button("View Defect Statistic Report"), button("ActSpecRanking")};
        break;
    default:
        break;
    }
    return p;
}

// Only kind 0 gets compound metrics, the two rankings and naming by directory. Any kind outside 0
// to 8 gets every flag false.
TKindActions KindActions(int kind)
{
    TKindActions a;
    a.OpenDeficiencyReports = kind == 0 || kind == 1;
    a.OpenSpecificationListings = kind >= 3 && kind <= 6;
    a.ViewEditTestCases = kind == 5 || kind == 6;
    a.ShowMetrics = kind == 0 || kind == 1 || kind == 5 || kind == 6;
    a.XmlEditor = kind == 8;
    a.CompoundMetrics = kind == 0;
    a.RankModules = kind == 0;
    a.RankDeficiencies = kind == 0;
    a.NameByDirectory = kind == 0;
    return a;
}

} // namespace Ostrin
