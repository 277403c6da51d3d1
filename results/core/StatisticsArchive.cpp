/*
 * Files each scanner result into a per-product, per-version archive and derives normalised metric
 * files from it. Import moves <System>.xml and its log into the archive, writes the result back
 * without its first two lines and hands the parsed text to Derive; ImportEdited runs the same
 * derivation for a document the XML editor saved in the Original folder. Derive picks
 * deriveDefects, deriveChanges or deriveProjects by the mode; each fills a StatisticsTemplates
 * text through element lookups and saves it once to Exports and once per component or member to
 * Components. RecalculateDefects and RecalculateChanges rebuild the totals of an edited document
 * in place.
 */
#include "StatisticsArchive.h"
#include "KorvelXML.h"
#include "Reporting.h"
#include "SharedRoutinesCommon.h"
#include "ShellJob.h"
#include "TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace StatisticsTemplates {

// All counters start at zero and deriveDefects overwrites every one by element name, so renaming
// an element here needs the same change there; the element spelled "Completness" is the name
// deriveDefects writes to.
QString DefiDravikExport()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
        "<!--DOCTYPE QMETRICS SYSTEM \"Qmetrics.xsd\"-->\r\n"
        "<QMETRICS>\r\n"
        "  <METRIC_FILE Product=\"Product\" System=\"System\" Version=\"0.0\" Date=\"150308\" Source=\"Pelmar\"/>\r\n"
        "  <METRIC_ENTITY Entity=\"Entity\" EName=\"EName\" EType=\"PR\">\r\n"
        "    <Quantity_Metrics>\r\n"
        "      <Defects Type=\"Self\">\r\n"
        "        <Fatal_Self_Defects>0</Fatal_Self_Defects>\r\n"
        "        <Major_Self_Defects>0</Major_Self_Defects>\r\n"
        "        <Media_Self_Defects>0</Media_Self_Defects>\r\n"
        "        <Minor_Self_Defects>0</Minor_Self_Defects>\r\n"
        "        <Unknown_Self_Defects>0</Unknown_Self_Defects>\r\n"
        "        <Total_Self_Defects>0</Total_Self_Defects>\r\n"
        "        <Weighted_Self_Defects>0</Weighted_Self_Defects>\r\n"
        "      </Defects>\r\n"
        "      <Defects Type=\"User\">\r\n"
        "        <Fatal_User_Defects>0</Fatal_User_Defects>\r\n"
        "        <Major_User_Defects>0</Major_User_Defects>\r\n"
        "        <Media_User_Defects>0</Media_User_Defects>\r\n"
        "        <Minor_User_Defects>0</Minor_User_Defects>\r\n"
        "        <Unknown_User_Defects>0</Unknown_User_Defects>\r\n"
        "        <Total_User_Defects>0</Total_User_Defects>\r\n"
        "        <Weighted_User_Defects>0</Weighted_User_Defects>\r\n"
        "      </Defects>\r\n"
        "    </Quantity_Metrics>\r\n"
        "    <Quality_Metrics>\r\n"
        "      <Qualities>\r\n"
        "        <Completness>0.0</Completness>\r\n"
        "        <Conformity>0.0</Conformity>\r\n"
        "        <Impact>0.0</Impact>\r\n"
        "        <Quality>0.0</Quality>\r\n"
        "      </Qualities>\r\n"
        "    </Quality_Metrics>\r\n"
        "  </METRIC_ENTITY>\r\n"
        "</QMETRICS>\r\n");
}

// Holds only a Self block; deriveDefects reloads it, fills it with one component's counters and
// saves it once per component.
QString DefiComponentRanking()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
        "<!--DOCTYPE QMETRICS SYSTEM \"Qmetrics.xsd\"-->\r\n"
        "<QMETRICS>\r\n"
        "  <METRIC_FILE Product=\"Product\" System=\"System\" Version=\"0.0\" Component=\"Component\" Date=\"150308\" Source=\"Pelmar\"/>\r\n"
        "  <METRIC_ENTITY Entity=\"Entity\" EName=\"EName\" EType=\"PR\">\r\n"
        "    <Quantity_Metrics>\r\n"
        "      <Defects Type=\"Self\">\r\n"
        "        <Fatal_Self_Defects>0</Fatal_Self_Defects>\r\n"
        "        <Major_Self_Defects>0</Major_Self_Defects>\r\n"
        "        <Media_Self_Defects>0</Media_Self_Defects>\r\n"
        "        <Minor_Self_Defects>0</Minor_Self_Defects>\r\n"
        "        <Unknown_Self_Defects>0</Unknown_Self_Defects>\r\n"
        "        <Total_Self_Defects>0</Total_Self_Defects>\r\n"
        "        <Weighted_Self_Defects>0</Weighted_Self_Defects>\r\n"
        "      </Defects>\r\n"
        "    </Quantity_Metrics>\r\n"
        "  </METRIC_ENTITY>\r\n"
        "</QMETRICS>\r\n");
}

namespace {
// Builds one Changes element for who; for "Self" its counters read like
// <Extend_Self_Changes>0</Extend_Self_Changes>, followed by the float Impact_Self_Changes.
QString changeBlock(const QString &who)
{
    QString block = QStringLiteral("      <Changes Type=\"%1\">\r\n").arg(who);
    // Both %1 occurrences take the counter and %2 takes who, so the start and end tags always
    // match.
    for (const char *counter : {"Extend", "Adapt", "Perfect", "Convert", "Integr", "Total"})
        block += QStringLiteral("        <%1_%2_Changes>0</%1_%2_Changes>\r\n").arg(QLatin1String(counter), who);
    block += QStringLiteral("        <Impact_%1_Changes>0.0</Impact_%1_Changes>\r\n").arg(who);
    return block + QStringLiteral("      </Changes>\r\n");
}

// withUser adds the User block and the qualities for the whole-system export; the component
// ranking is left with the Self block alone.
QString changeDocument(const QString &metricFile, bool withUser)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                                  "<!--DOCTYPE EMETRICS SYSTEM \"Emetrics.xsd\"-->\r\n"
                                  "<EMETRICS>\r\n")
        + metricFile
        + QStringLiteral("  <METRIC_ENTITY Entity=\"Entity\" EName=\"EName\" EType=\"CR\">\r\n"
                         "    <Quantity_Metrics>\r\n")
        + changeBlock(QStringLiteral("Self"));
    if (withUser)
        text += changeBlock(QStringLiteral("User"));
    text += QStringLiteral("    </Quantity_Metrics>\r\n");
    if (withUser)
        text += QStringLiteral("    <Quality_Metrics>\r\n"
                               "      <Qualities>\r\n"
                               "        <Completeness>0.0</Completeness>\r\n"
                               "        <Conformity>0.0</Conformity>\r\n"
                               "        <Impact>0.0</Impact>\r\n"
                               "        <Quality>0.0</Quality>\r\n"
                               "      </Qualities>\r\n"
                               "    </Quality_Metrics>\r\n");
    return text + QStringLiteral("  </METRIC_ENTITY>\r\n</EMETRICS>\r\n");
}

// Shared by both change templates; it has no Component attribute, which the per-component loop
// sets on each save.
const QString kChangeMetricFile = QStringLiteral(
    "  <METRIC_FILE Product=\"Product\" System=\"System\" Version=\"0.0\" Date=\"150308\" Source=\"CHNGSCAN\"/>\r\n");
} // namespace

QString ChngDravikExport()
{
    return changeDocument(kChangeMetricFile, true);
}

QString ChngComponentRanking()
{
    return changeDocument(kChangeMetricFile, false);
}

// The per-member project file; deriveProjects overwrites each value, and for Effort, ElapsedTime
// and Accumulated_Costs also the Unit attribute.
QString ProjectStatistics()
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
        "<!--DOCTYPE PMETRICS SYSTEM \"pmetrics.xsd\"-->\r\n"
        "<PMETRICS>\r\n"
        "  <METRIC_FILE Product=\"Product\" System=\"System\" Version=\"0.0\" Date=\"22.06.11\" Source=\"TIMESCAN\"/>\r\n"
        "  <METRIC_ENTITY Entity=\"Project\" EName=\"EName\" EType=\"EType\">\r\n"
        "    <Project_Metrics>\r\n"
        "      <StartDate>0</StartDate>\r\n"
        "      <EndDate>0</EndDate>\r\n"
        "      <HeadCount>0</HeadCount>\r\n"
        "      <Effort Unit=\"Months\">0</Effort>\r\n"
        "      <ElapsedTime Unit=\"Months\">0</ElapsedTime>\r\n"
        "      <Accumulated_Costs Unit=\"Euro\">0</Accumulated_Costs>\r\n"
        "    </Project_Metrics>\r\n"
        "  </METRIC_ENTITY>\r\n"
        "</PMETRICS>\r\n");
}

} // namespace StatisticsTemplates

void ShowXmlProcessingError(IReporter *reporter, const QString &text)
{
    // The heading and the text are joined by CRLF, so the text always starts on its own line.
    const QString message = QStringLiteral("XML processing error:") + QStringLiteral("\r\n") + text;
    // Without a reporter there is no dialog and the message is only printed.
    if (reporter)
        reporter->Ask(TMsgDlgType::Error, message, mbOK);
    else
        Unasked::Print(message);
}

namespace {

// The origins whose self counters are summed into each Self counter of the exports.
const QStringList kOrigins = {QStringLiteral("Devl"), QStringLiteral("Test"), QStringLiteral("Mngr")};

// A name from a scanned document as part of a file name: it never leads
// out of its folder nor hides the file.
QString FilePart(const QString &name)
{
    QString part = name;
    // Slash, backslash, colon and control characters become "_": "../a:b" gives ".._a_b", and the
    // leading-dot step below makes it "_._a_b".
    for (QChar &c : part)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32)
            c = u'_';
    // Replacing the first dot turns ".." into "_." so the part can never name the parent folder or
    // a hidden file.
    if (part.startsWith(u'.'))
        part[0] = u'_';
    return part;
}

void copyAttributes(TMyXMLNodeList &target, TMyXMLNodeList &source, const QString &element, const QStringList &names)
{
    // Attributes go from the element found by name in source to the one found in target; only the
    // listed names are copied, so any other attribute keeps the template's value.
    TMyXMLNode *to = target.FindNode(element, 0);
    const TMyXMLNode *from = source.FindNode(element, 0);
    for (const QString &name : names)
        to->SetAttribute(name, from->GetAttribute(name));
}

// Component is left out because only the per-component loops set it.
const QStringList kFileAttributes = {QStringLiteral("Product"), QStringLiteral("System"), QStringLiteral("Version"),
                                     QStringLiteral("Date"), QStringLiteral("Source")};

int firstInteger(TMyXMLNodeList &doc, const QString &name)
{
    return doc.FindNode(name, 0)->GetValueAsInteger();
}

void setText(TMyXMLNodeList &target, const QString &name, const QString &value)
{
    // The text is stored as read, without conversion, so user counters and qualities pass through
    // unchanged.
    target.FindNode(name, 0)->Value = value;
}

QString firstText(TMyXMLNodeList &doc, const QString &name)
{
    return doc.FindNode(name, 0)->GetValue();
}

// The sibling elements after the node, to the end of its parent.
template<typename F>
void forEachFollowingSibling(TMyXMLNodeList &doc, const TMyXMLNode *node, F &&visit)
{
    doc.GoToNode(node);
    while (doc.Next()) {
        TMyXMLNode *sibling = doc.CurrentNode();
        // The index is taken before the visit and the cursor restored to it afterwards, so a visit
        // that moves the document's cursor does not change where the walk continues.
        const int index = sibling->Index;
        // Only start tags are visited; the walk steps over every other node between siblings.
        if (sibling->IsStartTag())
            visit(sibling);
        doc.GoTo(index);
    }
}

} // namespace

TArchiveNames ArchiveNamesOf(const TShellJob &job)
{
    return {job.OutputDirectory(), job.ProductName(), job.SystemName(), job.Version()};
}

TStatisticsArchive::TStatisticsArchive(TStatisticMode mode, const TArchiveNames &names, IReporter *reporter)
    : m_mode(mode), m_names(names), m_reporter(reporter)
{
}

QString TStatisticsArchive::AreaName(TStatisticMode mode)
{
    switch (mode) {
    case TStatisticMode::Defects:
        return QStringLiteral("ErrorReports");
    case TStatisticMode::Changes:
        return QStringLiteral("ChangeReports");
    case TStatisticMode::TimeSheets:
        return QStringLiteral("ProjectReports");
    case TStatisticMode::None:
        break;
    }
    return {};
}

QString TStatisticsArchive::ArchiveFolder() const
{
    // Only Product and Version pass through FilePart: output "/out", Defects mode, Product
    // "Pro/X", Version "1.2" gives "/out/ErrorReports/Pro_X/V1.2".
    return m_names.OutputDirectory + u'/' + AreaName(m_mode) + u'/' + FilePart(m_names.Product) + QStringLiteral("/V")
        + FilePart(m_names.Version);
}

QString TStatisticsArchive::OriginalFolder() const
{
    return ArchiveFolder() + QStringLiteral("/Original");
}

QString TStatisticsArchive::ExportsFolder() const
{
    return ArchiveFolder() + QStringLiteral("/Exports");
}

QString TStatisticsArchive::ComponentsFolder() const
{
    return ArchiveFolder() + QStringLiteral("/Components");
}

bool TStatisticsArchive::Import()
{
    // With no mode there is no area to file into, so nothing is read or moved.
    if (m_mode == TStatisticMode::None)
        return false;
    // The system name is sanitised once, so the result, log, original and derived files all share
    // the same base name.
    const QString system = FilePart(m_names.System);
    const QString source = m_names.OutputDirectory + u'/' + system + QStringLiteral(".xml");
    const QString log = m_names.OutputDirectory + u'/' + system + QStringLiteral(".txt");
    // A missing result is not an error; a missing log next to a present result, however, fails the
    // check below with EFileError.
    if (!QFileInfo::exists(source))
        return false;
    // Both are checked first: a result is never half filed.
    for (const QString &file : {source, log}) {
        const QFileInfo fi(file);
        if (!fi.isFile() || !fi.isWritable())
            throw EFileError(QStringLiteral("Can not move file %1").arg(file));
    }
    // The three folders are made before any file is moved; a failing mkpath raises EFileError
    // while both files still lie in the output directory.
    for (const QString &folder : {OriginalFolder(), ExportsFolder(), ComponentsFolder()})
        if (!QDir().mkpath(folder))
            throw EFileError(QStringLiteral("Can not create directory %1").arg(folder));

    // The bytes are read and decoded before the move, since the source path no longer exists
    // afterwards.
    const QByteArray bytes = TextFile::readBytes(source);
    // The detected encoding is also used to write the original again, so the archived file keeps
    // the scanner's encoding.
    const QByteArray encoding = XmlFileEncoding(bytes);
    QStringList lines = TextFile::splitLines(DecodeXmlBytes(bytes, encoding));
    const QString original = OriginalFolder() + u'/' + system + QStringLiteral(".xml");
    MoveFileTo(source, original);
    MoveFileTo(log, ArchiveFolder() + u'/' + system + QStringLiteral(".txt"));
    // The first two lines are dropped from both the archived original and the text that is parsed.
    lines = lines.mid(2);
    if (m_mode == TStatisticMode::TimeSheets) {
        // The scanner's names for what this archive calls them.
        static const QList<QPair<QString, QString>> renames = {
            {QStringLiteral(" Organisation ="), QStringLiteral(" System =")},
            {QStringLiteral("<Time "), QStringLiteral("<ElapsedTime ")},
            {QStringLiteral("</Time>"), QStringLiteral("</ElapsedTime>")},
            {QStringLiteral("<Costs "), QStringLiteral("<Accumulated_Costs ")},
            {QStringLiteral("</Costs>"), QStringLiteral("</Accumulated_Costs>")}};
        // Written before the renames, so the archived time-sheet original keeps the scanner's
        // names; deriveProjects therefore also accepts Time and Costs when such a file is edited
        // and derived again.
        TextFile::writeText(original, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), encoding);
        for (QString &line : lines)
            for (const auto &[from, to] : renames) {
                // Each rename replaces only its first occurrence on a line, in table order: "<Time
                // Unit=\"Months\">3</Time>" becomes "<ElapsedTime Unit=\"Months\">3</ElapsedTime>"
                // through the second and third entries.
                const qsizetype at = line.indexOf(from);
                if (at >= 0)
                    line.replace(at, from.size(), to);
            }
    }
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // For time sheets the original was already written unrenamed, so only the other modes write it
    // here.
    if (m_mode != TStatisticMode::TimeSheets)
        TextFile::writeText(original, text, encoding);
    TMyXMLNodeList document;
    try {
        // A parse error is shown and returns false; the moved files and the rewritten original
        // stay in the archive.
        document.LoadFromText(text, true);
    } catch (const EQuenbarError &e) {
        ShowXmlProcessingError(m_reporter, e.message());
        return false;
    }
    return deriveShown(document, system);
}

bool TStatisticsArchive::ImportEdited(const QString &editedFile, TMyXMLNodeList &document)
{
    if (m_mode == TStatisticMode::None)
        return false;
    // Only the archived results themselves; an edited export derives nothing.
    if (QFileInfo(editedFile).absolutePath() != QFileInfo(OriginalFolder()).absoluteFilePath())
        return false;
    // Original is not created because the edited file already lies in it; the derived folders may
    // be missing and are made.
    for (const QString &folder : {ExportsFolder(), ComponentsFolder()})
        if (!QDir().mkpath(folder))
            throw EFileError(QStringLiteral("Can not create directory %1").arg(folder));
    // The derived files take the edited file's name without its last extension: "Sys.v2.xml" gives
    // "Sys.v2".
    return deriveShown(document, QFileInfo(editedFile).completeBaseName());
}

bool TStatisticsArchive::deriveShown(TMyXMLNodeList &source, const QString &name) const
{
    // Only EQuenbarError is shown and turned into false; any other exception leaves this method.
    try {
        Derive(source, name);
        return true;
    } catch (const EQuenbarError &e) {
        ShowXmlProcessingError(m_reporter, e.message());
    }
    return false;
}

void TStatisticsArchive::Derive(TMyXMLNodeList &source, const QString &name) const
{
    // With no mode nothing is derived and nothing raised.
    switch (m_mode) {
    case TStatisticMode::Defects:
        deriveDefects(source, name);
        break;
    case TStatisticMode::Changes:
        deriveChanges(source, name);
        break;
    case TStatisticMode::TimeSheets:
        deriveProjects(source, name);
        break;
    case TStatisticMode::None:
        break;
    }
}

void TStatisticsArchive::deriveDefects(TMyXMLNodeList &source, const QString &name) const
{
    // First output: the whole-system export, whose Self block is the sum over the three origins.
    TMyXMLNodeList doc(StatisticsTemplates::DefiDravikExport(), true);
    copyAttributes(doc, source, QStringLiteral("METRIC_FILE"), kFileAttributes);
    copyAttributes(doc, source, QStringLiteral("METRIC_ENTITY"),
                   {QStringLiteral("Entity"), QStringLiteral("EName"), QStringLiteral("EType")});
    // Source prefix -> the normalised one.
    static const QList<QPair<QString, QString>> counters = {
        {QStringLiteral("Fatal"), QStringLiteral("Fatal")},     {QStringLiteral("Major"), QStringLiteral("Major")},
        {QStringLiteral("Media"), QStringLiteral("Media")},     {QStringLiteral("Minor"), QStringLiteral("Minor")},
        {QStringLiteral("Unkno"), QStringLiteral("Unknown")},   {QStringLiteral("Total"), QStringLiteral("Total")},
        {QStringLiteral("Weigh"), QStringLiteral("Weighted")}};
    // Each pair reads the scanner's five-letter prefix and writes the full name: with Fatal_Devl
    // 1, Fatal_Test 2 and Fatal_Mngr 0, Fatal_Self_Defects becomes 3. Total and Weighted are
    // summed like the rest rather than recomputed.
    for (const auto &[from, to] : counters) {
        int sum = 0;
        for (const QString &origin : kOrigins)
            sum += firstInteger(source, from + u'_' + origin + QStringLiteral("_Defects"));
        doc.FindNode(to + QStringLiteral("_Self_Defects"), 0)->SetValueAsInteger(sum);
    }
    // The user counters also use the short prefix in the source: "Unkno_User_Defects" goes to
    // "Unknown_User_Defects", copied as text.
    for (const auto &[from, to] : counters)
        setText(doc, to + QStringLiteral("_User_Defects"), firstText(source, from + QStringLiteral("_User_Defects")));
    setText(doc, QStringLiteral("Completness"), firstText(source, QStringLiteral("Completeness")));
    for (const char *quality : {"Conformity", "Quality", "Impact"})
        setText(doc, QLatin1String(quality), firstText(source, QLatin1String(quality)));
    doc.SaveToFile(ExportsFolder() + u'/' + name + QStringLiteral(".xml"));

    // The same document is reloaded with the component template, which discards the export's
    // values, so the file attributes are copied again.
    doc.LoadFromText(StatisticsTemplates::DefiComponentRanking(), true);
    copyAttributes(doc, source, QStringLiteral("METRIC_FILE"), kFileAttributes);
    // Entity is fixed to "Component", EType is taken from the source and EName changes per
    // component, all on this one node that every save reuses.
    TMyXMLNode *entity = doc.FindNode(QStringLiteral("METRIC_ENTITY"), 0);
    entity->SetAttribute(QStringLiteral("Entity"), QStringLiteral("Component"));
    entity->SetAttribute(QStringLiteral("EType"),
                         source.FindNode(QStringLiteral("METRIC_ENTITY"), 0)->GetAttribute(QStringLiteral("EType")));
    // The component elements are taken as the siblings that follow the User Defects block.
    const TMyXMLNode *user =
        source.LocateNode(QStringLiteral("Defects"), {QStringLiteral("type"), QStringLiteral("User")}, 0);
    // A sibling without a comp attribute writes nothing; all seven counters are overwritten for
    // each component, so no value carries over from the one saved before.
    forEachFollowingSibling(source, user, [&](TMyXMLNode *component) {
        const QString comp = component->GetAttribute(QStringLiteral("comp"));
        if (comp.isEmpty())
            return;
        doc.FindNode(QStringLiteral("METRIC_FILE"), 0)->SetAttribute(QStringLiteral("Component"), comp);
        entity->SetAttribute(QStringLiteral("EName"), comp);
        for (const auto &[from, to] : counters)
            setText(doc, to + QStringLiteral("_Self_Defects"),
                    component->ChildByName(from + QStringLiteral("_Comp_Defects"))->GetValue());
        // Components whose names differ only in characters FilePart replaces, such as "a/b" and
        // "a:b", map to one file, and the later save stays.
        doc.SaveToFile(ComponentsFolder() + u'/' + name + u'_' + FilePart(comp) + QStringLiteral(".xml"));
    });
}

void TStatisticsArchive::deriveChanges(TMyXMLNodeList &source, const QString &name) const
{
    // Unlike the defect counters, the change counters carry the same names in the source and the
    // derived files.
    static const QStringList counters = {QStringLiteral("Extend"),  QStringLiteral("Adapt"),  QStringLiteral("Perfect"),
                                         QStringLiteral("Convert"), QStringLiteral("Integr"), QStringLiteral("Total")};
    TMyXMLNodeList doc(StatisticsTemplates::ChngDravikExport(), true);
    copyAttributes(doc, source, QStringLiteral("METRIC_FILE"), kFileAttributes);
    copyAttributes(doc, source, QStringLiteral("METRIC_ENTITY"),
                   {QStringLiteral("Entity"), QStringLiteral("EName"), QStringLiteral("EType")});
    for (const QString &counter : counters) {
        int sum = 0;
        for (const QString &origin : kOrigins)
            sum += firstInteger(source, counter + u'_' + origin + QStringLiteral("_Changes"));
        doc.FindNode(counter + QStringLiteral("_Self_Changes"), 0)->SetValueAsInteger(sum);
    }
    // Impact is summed as a float over the three origins: 0.02, 0.01 and 0.0 give
    // Impact_Self_Changes 0.03.
    double impact = 0.0;
    for (const QString &origin : kOrigins)
        impact += source.FindNode(QStringLiteral("Impact_") + origin + QStringLiteral("_Changes"), 0)->GetValueAsFloat();
    doc.FindNode(QStringLiteral("Impact_Self_Changes"), 0)->SetValueAsFloat(impact);
    // Impact is added to the counters here so Impact_User_Changes is copied as text with them.
    for (const QString &counter : counters + QStringList{QStringLiteral("Impact")})
        setText(doc, counter + QStringLiteral("_User_Changes"), firstText(source, counter + QStringLiteral("_User_Changes")));
    for (const char *quality : {"Completeness", "Quality", "Impact"})
        setText(doc, QLatin1String(quality), firstText(source, QLatin1String(quality)));
    doc.SaveToFile(ExportsFolder() + u'/' + name + QStringLiteral(".xml"));

    // As with the defects, the reload drops the export's values and the file attributes are copied
    // again.
    doc.LoadFromText(StatisticsTemplates::ChngComponentRanking(), true);
    copyAttributes(doc, source, QStringLiteral("METRIC_FILE"), kFileAttributes);
    TMyXMLNode *entity = doc.FindNode(QStringLiteral("METRIC_ENTITY"), 0);
    entity->SetAttribute(QStringLiteral("Entity"), QStringLiteral("Component"));
    entity->SetAttribute(QStringLiteral("EType"),
                         source.FindNode(QStringLiteral("METRIC_ENTITY"), 0)->GetAttribute(QStringLiteral("EType")));
    const TMyXMLNode *user =
        source.LocateNode(QStringLiteral("Changes"), {QStringLiteral("type"), QStringLiteral("User")}, 0);
    forEachFollowingSibling(source, user, [&](TMyXMLNode *component) {
        const QString comp = component->GetAttribute(QStringLiteral("comp"));
        if (comp.isEmpty())
            return;
        doc.FindNode(QStringLiteral("METRIC_FILE"), 0)->SetAttribute(QStringLiteral("Component"), comp);
        entity->SetAttribute(QStringLiteral("EName"), comp);
        // Each component's six counters and its Impact move from <Counter>_Comp_Changes into the
        // Self block of the ranking template.
        for (const QString &counter : counters + QStringList{QStringLiteral("Impact")})
            setText(doc, counter + QStringLiteral("_Self_Changes"),
                    component->ChildByName(counter + QStringLiteral("_Comp_Changes"))->GetValue());
        doc.SaveToFile(ComponentsFolder() + u'/' + name + u'_' + FilePart(comp) + QStringLiteral(".xml"));
    });
}

void TStatisticsArchive::deriveProjects(TMyXMLNodeList &source, const QString &name) const
{
    // The export is the source itself: after Import the renamed text, after an edit the saved
    // document.
    source.SaveToFile(ExportsFolder() + u'/' + name + QStringLiteral(".xml"));
    TMyXMLNodeList doc(StatisticsTemplates::ProjectStatistics(), true);
    copyAttributes(doc, source, QStringLiteral("METRIC_FILE"), kFileAttributes);
    TMyXMLNode *entity = doc.FindNode(QStringLiteral("METRIC_ENTITY"), 0);
    entity->SetAttribute(QStringLiteral("Entity"), QStringLiteral("Project"));
    const TMyXMLNode *project = source.FindNode(QStringLiteral("METRIC_ENTITY"), 0);
    // Copies the value text and, for the measured fields, the Unit attribute as well.
    const auto copyValue = [&](TMyXMLNode *from, const QString &to, bool withUnit) {
        TMyXMLNode *target = doc.FindNode(to, 0);
        target->Value = from->GetValue();
        if (withUnit)
            target->SetAttribute(QStringLiteral("Unit"), from->GetAttribute(QStringLiteral("Unit")));
    };
    // Every sibling after the first METRIC_ENTITY with a non-empty EName becomes one member file;
    // other siblings are skipped.
    forEachFollowingSibling(source, project, [&](TMyXMLNode *member) {
        const QString ename = member->GetAttribute(QStringLiteral("EName"));
        if (ename.isEmpty())
            return;
        // EType is part of the file name, so one EName with two types gives two files:
        // <name>_<EName>_<EType>.xml.
        const QString etype = member->GetAttribute(QStringLiteral("EType"));
        doc.FindNode(QStringLiteral("METRIC_FILE"), 0)->SetAttribute(QStringLiteral("Component"), ename);
        entity->SetAttribute(QStringLiteral("EName"), ename);
        entity->SetAttribute(QStringLiteral("EType"), etype);
        for (const char *field : {"StartDate", "EndDate", "HeadCount"})
            copyValue(member->ChildByName(QLatin1String(field)), QLatin1String(field), false);
        copyValue(member->ChildByName(QStringLiteral("Effort")), QStringLiteral("Effort"), true);
        // Renamed text uses ElapsedTime and Accumulated_Costs; an edited original still uses the
        // scanner's Time and Costs.
        const QString elapsed =
            member->ChildExists(QStringLiteral("ElapsedTime")) ? QStringLiteral("ElapsedTime") : QStringLiteral("Time");
        copyValue(member->ChildByName(elapsed), QStringLiteral("ElapsedTime"), true);
        const QString costs = member->ChildExists(QStringLiteral("Accumulated_Costs")) ? QStringLiteral("Accumulated_Costs")
                                                                                        : QStringLiteral("Costs");
        copyValue(member->ChildByName(costs), QStringLiteral("Accumulated_Costs"), true);
        doc.SaveToFile(ComponentsFolder() + u'/' + name + u'_' + FilePart(ename) + u'_' + FilePart(etype)
                       + QStringLiteral(".xml"));
    });
}

namespace {

// The suffix of a counters element: its first child's name after the first "_".
QString counterSuffix(const TMyXMLNode *block)
{
    // The first child's name decides the suffix: "Fatal_Self_Defects" gives "Self_Defects"; a name
    // without "_" raises EXMLError.
    const QString first = block->FirstChild()->GetName();
    const qsizetype at = first.indexOf(u'_');
    if (at < 0)
        throw EXMLError(QStringLiteral("Tag \"%1\" has no counter suffix").arg(first));
    return first.mid(at + 1);
}

int childInteger(const TMyXMLNode *block, const QString &name)
{
    return block->ChildByName(name)->GetValueAsInteger();
}

QList<TMyXMLNode *> elementsNamed(TMyXMLNodeList &document, const QString &name)
{
    QList<TMyXMLNode *> found;
    // Nodes are matched by local name in document order, scanning every node of the document.
    for (int i = 0; i < document.Count(); ++i)
        if (document.Node(i)->IsStartTag() && document.Node(i)->LocalName() == name)
            found << document.Node(i);
    return found;
}

} // namespace

void RecalculateDefects(TMyXMLNodeList &document)
{
    const QList<TMyXMLNode *> blocks = elementsNamed(document, QStringLiteral("Defects"));
    // A document without Defects elements is left unchanged.
    if (blocks.isEmpty())
        return;
    // The naming is decided once from the first block: with suffix "Devl_Defects" the short names
    // are used when Weigh_Devl_Defects exists anywhere, and every block is then read with the same
    // naming.
    const bool shortNames = document.Exists(QStringLiteral("Weigh_") + counterSuffix(blocks.first()), 0);
    const QString unknown = shortNames ? QStringLiteral("Unkno") : QStringLiteral("Unknown");
    const QString weighted = shortNames ? QStringLiteral("Weigh") : QStringLiteral("Weighted");
    // Every value is read before any is written: a bad counter changes nothing.
    QList<QPair<TMyXMLNode *, int>> results;
    for (TMyXMLNode *block : blocks) {
        // An empty Defects element has no counters to add and is skipped.
        if (!block->HasChildren())
            continue;
        const QString suffix = u'_' + counterSuffix(block);
        const int fatal = childInteger(block, QStringLiteral("Fatal") + suffix);
        const int major = childInteger(block, QStringLiteral("Major") + suffix);
        const int media = childInteger(block, QStringLiteral("Media") + suffix);
        const int minor = childInteger(block, QStringLiteral("Minor") + suffix);
        const int unknownCount = childInteger(block, unknown + suffix);
        // With fatal 1, major 2, media 0, minor 3 and unknown 4, Total becomes 10 and Weighted 8 +
        // 8 + 0 + 3 = 19; unknown defects add to the total but carry no weight.
        results.append({block->ChildByName(QStringLiteral("Total") + suffix), fatal + major + media + minor + unknownCount});
        results.append({block->ChildByName(weighted + suffix), 8 * fatal + 4 * major + 2 * media + minor});
    }
    for (const auto &[node, value] : results)
        node->SetValueAsInteger(value);
}

void RecalculateChanges(TMyXMLNodeList &document)
{
    // As for the defects, every sum is computed before any is written, so a bad counter leaves the
    // document unchanged.
    QList<QPair<TMyXMLNode *, int>> results;
    for (TMyXMLNode *block : elementsNamed(document, QStringLiteral("Changes"))) {
        if (!block->HasChildren())
            continue;
        const QString suffix = u'_' + counterSuffix(block);
        int total = 0;
        // The five kinds add up to Total: 1, 0, 2, 0 and 3 give 6; the block's Impact is not
        // touched.
        for (const char *counter : {"Extend", "Adapt", "Perfect", "Convert", "Integr"})
            total += childInteger(block, QLatin1String(counter) + suffix);
        results.append({block->ChildByName(QStringLiteral("Total") + suffix), total});
    }
    for (const auto &[node, value] : results)
        node->SetValueAsInteger(value);
}
