/*
 * Turns the settings entries of one language code into a TLanguageConfiguration, and applies and
 * undoes the language's caption overrides on the window's actions. ReadLanguageConfiguration reads
 * the code's ".Extras" items as Name=Value lines and derives the page and action flags from them
 * one after another. It then adds the kind's actions, the statistic mode, the search types and the
 * control word types. ParseCaptionOverrides turns a ".Captions" value into override records.
 * TCaptionMemory applies those records and records each replaced caption or visibility, so a later
 * Apply or Undo restores the window's own state first.
 */
#include "LanguageConfiguration.h"

#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "ShellKinds.h"
#include "ShellSettings.h"
#include "StreamToIniCore.h"

#include <QFileInfo>

namespace {

// Takes the text between the first "(" and the last ")". It is empty when there is no "(" or no
// ")" after it, so "(A,B)" gives "A,B", "A,B" gives "", and "x(a)b)" gives "a)b".
QString listText(const QString &value)
{
    const qsizetype open = value.indexOf(QLatin1Char('('));
    const qsizetype close = value.lastIndexOf(QLatin1Char(')'));
    return open < 0 || close <= open ? QString() : value.mid(open + 1, close - open - 1);
}

} // namespace

TStatisticMode StatisticModeFor(int kind, const QString &code)
{
    // Only kind 8 maps its code to a mode; any other kind, or a code not listed, gives None.
    if (kind == 8) {
        if (SameText(code, QStringLiteral("DEFI")))
            return TStatisticMode::Defects;
        if (SameText(code, QStringLiteral("CHNG")))
            return TStatisticMode::Changes;
        if (SameText(code, QStringLiteral("TIME")))
            return TStatisticMode::TimeSheets;
    }
    return TStatisticMode::None;
}

void ReadLanguageConfiguration(const TShellSettings &settings, IReporter *reporter, const QString &code, int kind,
                               TLanguageConfiguration &c)
{
    // Without any ".Extras" items the language falls back to the single item "DirDepth=2", so
    // every other item is absent and the defaults passed to flag apply.
    QStringList items = settings.ListOf(code + QStringLiteral(".Extras"));
    if (items.isEmpty())
        items = QStringList{QStringLiteral("DirDepth=2")};
    const auto item = [&items](const char *name) { return ValueOfNameIn(items, QString::fromLatin1(name)); };
    const auto flag = [&item](const char *name, bool defaultFlag) { return TextToBool(item(name), defaultFlag); };
    const QString toolRoot = settings.ToolRoot();

    c.DirDepth = StreamToIniFormat::TextToInt(item("DirDepth"));
    c.AnalysisParametersPage = flag("Analpar", true);
    const bool analpar = c.AnalysisParametersPage;
    // Every analysis page needs "Analpar". The limits page is also shown whenever the rules page
    // is, so "MaxValues=false" together with "Rules=true" still shows it.
    c.RulesPage = flag("Rules", true) && analpar;
    c.MaxValuesPage = (flag("MaxValues", true) || c.RulesPage) && analpar;
    c.MetricsPage = flag("Metrics", true) && analpar;
    c.SpecsPage = flag("Specs", true) && analpar;
    c.FunctabPage = flag("Functab", true) && analpar;
    c.Procpgm = item("Procpgm");
    c.ConvertExportFiles = flag("Transf", false);
    c.PreScanner = flag("Scan", false);
    // A pre-scanner language never shows the function table page, whatever "Functab" says.
    if (c.PreScanner)
        c.FunctabPage = false;
    c.ScanProg = item("ScanProg");
    c.TextTags = flag("TextTags", false);
    c.DictionaryFiles = item("DictionaryFiles");
    c.DictionaryBase.clear();
    c.DictionaryMode = false;
    // Naming dictionary files resolves them below the tool root and sets dictionary mode and text
    // tags. A missing ".tdfc" or ".tdfall" file beside that base is added as an error, and the
    // modes are set all the same.
    if (!c.DictionaryFiles.isEmpty()) {
        c.DictionaryBase = StoredPathBelow(toolRoot, c.DictionaryFiles);
        if (!QFileInfo(c.DictionaryBase + QStringLiteral(".tdfc")).isFile()
            || !QFileInfo(c.DictionaryBase + QStringLiteral(".tdfall")).isFile())
            reporter->AddError(QStringLiteral("DictionaryFilesName ") + c.DictionaryBase
                                   + QStringLiteral(" is invalid or file doesn't exist"),
                               false);
        c.DictionaryMode = true;
        c.TextTags = true;
    }
    c.TstDesignProg = item("TstDesignProg");
    // Each program item switches its feature on just by being non-empty; the test specification
    // also needs a kind that Ostrin::IsTestSpecKind accepts.
    c.TestDesign = !c.TstDesignProg.isEmpty();
    c.TstSpecTemplate = item("TstSpecTemplate");
    c.TestSpecification = !c.TstSpecTemplate.isEmpty() && Ostrin::IsTestSpecKind(kind);
    c.SearchProg = item("SearchProg");
    c.Search = !c.SearchProg.isEmpty();
    c.NounsPage = flag("ObjectsEdit", false);
    c.ExtrasGroup = flag("Extras", true);
    // "Extras=false" turns off the comment, audit, calculation, export and instrumentation ticks
    // together, whatever their own items say.
    c.CommentsOn = flag("Comments", true) && c.ExtrasGroup;
    c.AuditOn = flag("Audit", true) && c.ExtrasGroup;
    c.Calc = flag("Calc", false) && c.ExtrasGroup;
    c.Exports = flag("Exports", true) && c.ExtrasGroup;
    c.InstruPar = flag("InstruPar", false) && c.ExtrasGroup;
    c.CavothPost = flag("CavothPost", false);
    c.CommonRootRow = !c.CavothPost;
    c.ExtraScreen = item("ExtraScreen");

    // Only kind 7 with post-processing refuses drops and the selection toggles.
    const bool post = kind == 7 && c.CavothPost;
    c.FileListAcceptsDrops = !post;
    c.SelectionToggles = !post;
    // A test tool is offered only with post-processing on. The tool's own ".Extras" must also name
    // a "Procpgm" whose program, resolved below the tool root, exists. For example "TSP.Extras"
    // decides the test profile.
    const auto testTool = [&](const char *tool) {
        const QString program =
            ValueOfNameIn(settings.ListOf(QString::fromLatin1(tool) + QStringLiteral(".Extras")), QStringLiteral("Procpgm"));
        return c.CavothPost && !program.isEmpty() && ProgramFileExists(StoredPathBelow(toolRoot, program));
    };
    c.ProduceTestProfile = testTool("TSP");
    c.ProduceTestTrace = testTool("TST");
    c.ProduceTestCoverage = testTool("TSC");
    c.ProduceTestMetric = testTool("TSM");
    c.ProduceTestCaseRelations = testTool("CTA");

    const Ostrin::TKindActions actions = Ostrin::KindActions(kind);
    c.OpenDeficiencyReports = actions.OpenDeficiencyReports;
    c.OpenSpecificationListings = actions.OpenSpecificationListings;
    c.ViewEditTestCases = actions.ViewEditTestCases;
    c.ShowMetrics = actions.ShowMetrics;
    c.XmlEditor = actions.XmlEditor;
    c.CompoundMetrics = actions.CompoundMetrics;
    c.RankModules = actions.RankModules;
    c.RankDeficiencies = actions.RankDeficiencies;
    c.NameByDirectoryAction = actions.NameByDirectory;

    c.StatisticMode = StatisticModeFor(kind, code);
    c.PelmarCategory = kind == 8;
    // The report holds for every mode but None, and ranking only for Defects and Changes, so
    // "TIME" gets the report without the ranking action.
    c.DefectStatisticReport = c.StatisticMode != TStatisticMode::None;
    c.SpecRanking = c.StatisticMode == TStatisticMode::Defects || c.StatisticMode == TStatisticMode::Changes;

    c.WordListCategory = c.PreScanner || kind == 8;

    // Cleared first, so a language without "Search" leaves both lists empty instead of keeping the
    // previous language's.
    c.SearchTypes.clear();
    c.SearchKeys.clear();
    if (c.Search) {
        QStringList keys = settings.ListOf(code + QStringLiteral(".SearchKeys"));
        if (keys.isEmpty())
            keys = QStringList{QStringLiteral("Program=PROG")};
        // Types and keys are filled pairwise from Name=Value entries, so SearchTypes[i] is shown
        // for SearchKeys[i]. With no ".SearchKeys" the single type "Program" has key "PROG".
        for (const QString &k : keys) {
            c.SearchTypes << ListName(k);
            c.SearchKeys << TextAfter(k, QStringLiteral("="));
        }
    }

    c.CaptionOverrides = ParseCaptionOverrides(settings.ValueOf(code + QStringLiteral(".Captions")));

    // The language's own object types are used first, then the general ones, then the built-in
    // list; only the parenthesised part of a setting counts.
    QString types = listText(settings.ValueOf(code + QStringLiteral(".WordScan.ObjectTypes")));
    if (types.isEmpty())
        types = listText(settings.ValueOf(QStringLiteral("WordScan.ObjectTypes")));
    if (types.isEmpty())
        types = QStringLiteral("INPT,OUTP,MASK,REPO,CASE,SKIP,LINK,FUNC,PROC");
    // Only a trailing comma is added: a list that starts with "????" gets it once more at the end.
    if (!(types + QLatin1Char(',')).contains(QLatin1String(",????,")))
        types += QStringLiteral(",????");
    c.ControlWordTypes = SplitCommaText(types, TCommaBlanks::Trim);
}

QList<TCaptionOverride> ParseCaptionOverrides(const QString &value)
{
    QString text = listText(value);
    // After listText, quotes are dropped and each comma separates one Name=Value line, so
    // "(Open=Browse,Save=*)" gives Open captioned "Browse" and Save hidden.
    text.remove(QLatin1Char('"'));
    QList<TCaptionOverride> result;
    for (const QString &line : text.split(QLatin1Char(','))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=", or one starting with it, is skipped.
        if (eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed();
        // The name is trimmed but the caption keeps its blanks, so "A= x" sets " x". An empty
        // caption ("A=") is skipped and changes nothing.
        const QString caption = line.mid(eq + 1);
        if (caption.isEmpty())
            continue;
        result << TCaptionOverride{name, caption == QLatin1String("*"), caption == QLatin1String("*") ? QString() : caption};
    }
    return result;
}

void TCaptionMemory::Undo(IActionCaptions &actions)
{
    // Latest first, so an action overridden twice gets back what it had before both.
    for (auto it = m_remembered.crbegin(); it != m_remembered.crend(); ++it) {
        const QString &line = *it;
        // Each remembered line holds the action's name and its old state: "*Y" or "*N" for
        // visibility, anything else for the old caption.
        const QString name = ListName(line);
        const QString value = TextAfter(line, QStringLiteral("="));
        // Actions the window no longer has are passed over.
        if (!actions.HasAction(name))
            continue;
        if (value == QLatin1String("*Y") || value == QLatin1String("*N"))
            actions.SetVisible(name, value == QLatin1String("*Y"));
        else
            actions.SetCaption(name, value);
    }
    // The list is cleared even when some lines were skipped, so nothing is restored twice.
    m_remembered.clear();
}

void TCaptionMemory::Apply(const QList<TCaptionOverride> &overrides, IActionCaptions &actions)
{
    // Undoing first means every value recorded below is the window's own state, not a previous
    // language's override.
    Undo(actions);
    for (const TCaptionOverride &o : overrides) {
        // One line is recorded per applied override and before the change. An action listed twice
        // therefore gets its first value back, because Undo walks the lines in reverse.
        if (!actions.HasAction(o.Action))
            continue;
        if (o.Hide) {
            m_remembered << o.Action + QLatin1Char('=') + (actions.Visible(o.Action) ? QStringLiteral("*Y") : QStringLiteral("*N"));
            actions.SetVisible(o.Action, false);
        } else {
            m_remembered << o.Action + QLatin1Char('=') + actions.Caption(o.Action);
            actions.SetCaption(o.Action, o.Caption);
        }
    }
}
