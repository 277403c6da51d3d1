#pragma once
// What the viewer pages decide without a window: how a file's bytes become
// the text a viewer shows, the page captions, the counterpart of the file in
// front in another result folder, the position line and the text search.

#include <QByteArray>
#include <QString>

namespace ViewerText {

// Files above this size are not loaded whole into a page.
constexpr qint64 MaxFileSize = qint64(64) * 1024 * 1024;

struct TLoaded
{
    QString Text;          // line ends as LF
    bool Xml = false;      // re-indented as a document
    bool Utf16 = false;    // read after a UTF-16 byte order mark
    bool Binary = false;   // held NUL bytes, shown as U+FFFD
};

// ".wsdl" and ".xml" in any case.
bool IsXmlFile(const QString &path);
// ".log" in any case: logs grow during runs and reload without a question.
bool IsLogFile(const QString &path);

// The text of bytes read from fileName: UTF-16 after its byte order mark,
// an XML document re-indented with tabs, else the code page. Raises
// EXMLError for a document the XML model cannot read.
TLoaded FromBytes(const QByteArray &bytes, const QString &fileName);
// The same for a file; raises EFileError when it cannot be read or is
// larger than maxSize.
TLoaded Load(const QString &path, qint64 maxSize = MaxFileSize);

// "Line %d of %d in %s ".
QString LinePosition(int line, int lineCount, const QString &fileName);

// The caption of a page: the path below outputDirectory when it lies there
// (compared without case), else the whole path.
QString PageCaption(const QString &path, const QString &outputDirectory);

// The result folders a page's counterpart may lie in.
bool IsResultFolder(const QString &folderWord);

struct TCounterpart
{
    QString Path;         // empty when the caption has no result folder
    bool Found = false;   // the folder of Path exists
};
// The file in folderWord that stands where the active page's file
// (captioned activeCaption) stands in its own result folder.
TCounterpart SuggestCounterpartFile(const QString &activeCaption, const QString &outputDirectory,
                                    const QString &folderWord);

// Where needle occurs in text from position from on, without regard to
// case; -1 when it does not, or when needle is empty.
qsizetype FindText(const QString &text, const QString &needle, qsizetype from);

// The open dialogs' filters as the settings would store them ("Name|patterns|...").
QString ResultFilesFilter(int kindNumber, const QString &languageCode);
QString MetricsFilesFilter();

} // namespace ViewerText
