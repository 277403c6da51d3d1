#pragma once
// The archive of the document scans: every scanner result of a run is filed
// per product and version (Original), and normalised whole-system (Exports)
// and per-component (Components) metric files are derived from it. The
// derived files are made again whenever an archived result is saved in the
// XML editor, after the recalculation of its totals.

#include "LanguageConfiguration.h"

#include <QString>

class IReporter;
class TMyXMLNodeList;
class TShellJob;

// The job's names an archive is found by.
struct TArchiveNames
{
    QString OutputDirectory;
    QString Product;
    QString System;
    QString Version;
};
// The output directory, product, system and version of the shell's job.
TArchiveNames ArchiveNamesOf(const TShellJob &job);

class TStatisticsArchive
{
public:
    // The reporter shows the processing errors; not owned.
    TStatisticsArchive(TStatisticMode mode, const TArchiveNames &names, IReporter *reporter);

    // "ErrorReports", "ChangeReports", "ProjectReports"; empty for no mode.
    static QString AreaName(TStatisticMode mode);
    // <output>/<area>/<Product>/V<Version>
    QString ArchiveFolder() const;
    QString OriginalFolder() const;     // + "/Original"
    QString ExportsFolder() const;      // + "/Exports"
    QString ComponentsFolder() const;   // + "/Components"

    // After a run: files <output>/<System>.xml (without its two leading
    // lines) and its log <System>.txt and derives the metric files. False
    // when there was no result. A file that cannot be moved raises
    // EFileError ("Can not move file %s") before anything is moved; an
    // error while deriving is shown as "XML processing error:" and returns
    // false, with the files written before it kept.
    bool Import();
    // After the XML editor saved document as editedFile: derives the files
    // again when the file lies in this archive's Original folder. False
    // when it does not, or on an error (shown as above).
    bool ImportEdited(const QString &editedFile, TMyXMLNodeList &document);

    // The derivation itself, raising EXMLError; name is the file name
    // without extension the derived files are named after.
    void Derive(TMyXMLNodeList &source, const QString &name) const;

private:
    void deriveDefects(TMyXMLNodeList &source, const QString &name) const;
    void deriveChanges(TMyXMLNodeList &source, const QString &name) const;
    void deriveProjects(TMyXMLNodeList &source, const QString &name) const;
    bool deriveShown(TMyXMLNodeList &source, const QString &name) const;

    TStatisticMode m_mode;
    TArchiveNames m_names;
    IReporter *m_reporter;
};

// The edited document's totals made again, as the XML editor asks after
// a changed field (raising EXMLError): per Defects element Total = Fatal +
// Major + Media + Minor + Unknown and Weighted = 8 Fatal + 4 Major + 2 Media
// + Minor; per Changes element Total = Extend + Adapt + Perfect + Convert + Integr.
void RecalculateDefects(TMyXMLNodeList &document);
void RecalculateChanges(TMyXMLNodeList &document);

// The fixed texts the derived files start from.
namespace StatisticsTemplates {
QString DefiDravikExport();
QString DefiComponentRanking();
QString ChngDravikExport();
QString ChngComponentRanking();
QString ProjectStatistics();
} // namespace StatisticsTemplates

// Shows "XML processing error:" with the error text in an error dialog.
void ShowXmlProcessingError(IReporter *reporter, const QString &text);
