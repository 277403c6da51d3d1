/*
 * Turns a file's bytes into the text a viewer page shows and works out the small texts around a
 * page. FromBytes picks the decoding: UTF-16 little endian after its byte order mark, the
 * document's own encoding for XML files, and code page 1250 otherwise. It then flags NUL
 * characters and, for XML, lets checkComplete reject a cut-off document before the re-indented
 * text replaces it. Load puts the size and read checks in front of FromBytes. The remaining
 * functions build captions, counterpart paths, the position line, the search and the dialog
 * filters from their arguments alone.
 */
#include "ViewerText.h"

#include "CodePage1250.h"
#include "Errors.h"
#include "KorvelXML.h"
#include "SharedRoutinesCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace ViewerText {

namespace {

QString suffixOf(const QString &path)
{
    return QFileInfo(path).suffix();
}

// CR LF must be replaced first, because replacing lone CR first would turn each CR LF into two
// line ends; for example "a\r\nb\rc" becomes "a\nb\nc".
QString withLfEnds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The model reads what it can and drops the rest: a re-indented view of a
// document it could only partly read would pass for the whole file.
void checkComplete(const TMyXMLNodeList &doc, const QString &text, const QString &fileName)
{
    // A file holding only blanks gives an empty document and passes; any other text in which the
    // model found no nodes is an error.
    if (doc.Count() == 0) {
        if (!text.trimmed().isEmpty())
            throw EXMLError(QStringLiteral("File %1 holds no XML document").arg(fileName));
        return;
    }
    // Works as a stack of open element names: an end tag pops the innermost name whatever its own
    // name, and an empty-element tag is never pushed.
    QStringList open;
    for (int i = 0; i < doc.Count(); ++i) {
        const TMyXMLNode *node = doc.Node(i);
        if (node->IsEndTag()) {
            if (!open.isEmpty())
                open.removeLast();
        } else if (node->IsStartTag() && !node->IsEmpty) {
            open << node->GetName();
        }
    }
    if (!open.isEmpty())
        throw EXMLError(QStringLiteral("XML document %1 is cut off: element <%2> is not closed").arg(fileName, open.last()));
}

} // namespace

bool IsXmlFile(const QString &path)
{
    const QString ext = suffixOf(path);
    return SameText(ext, QStringLiteral("xml")) || SameText(ext, QStringLiteral("wsdl"));
}

bool IsLogFile(const QString &path)
{
    return SameText(suffixOf(path), QStringLiteral("log"));
}

TLoaded FromBytes(const QByteArray &bytes, const QString &fileName)
{
    TLoaded loaded;
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        // Kept as Unicode: a detour through the code page would lose every
        // character it lacks.
        loaded.Utf16 = true;
        QStringDecoder utf16(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = utf16(QByteArrayView(bytes).sliced(2));
    } else if (IsXmlFile(fileName)) {
        // A document says its own encoding; the XML model knows how to read it.
        text = DecodeXmlBytes(bytes, XmlFileEncoding(bytes));
    } else {
        text = CodePage1250::decode(bytes);
    }
    // The check runs on the decoded text, so it covers all three decodings; a text with NULs is
    // not parsed as XML.
    if (text.contains(QChar(0))) {
        loaded.Binary = true;
        text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    }
    if (IsXmlFile(fileName) && !loaded.Binary) {
        TMyXMLNodeList doc;
        doc.LoadFromText(text, false);
        checkComplete(doc, text, fileName);
        text = doc.GetText(-1, true);
        loaded.Xml = true;
    }
    loaded.Text = withLfEnds(text);
    return loaded;
}

TLoaded Load(const QString &path, qint64 maxSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file %1: %2").arg(path, file.errorString()));
    // The size is checked before anything is read. The message rounds the size up to whole
    // megabytes and the limit down, so a file one byte over 64 MB reads "65 MB, at most 64 MB".
    if (file.size() > maxSize)
        throw EFileError(QStringLiteral("File %1 is too large for the internal viewer (%2 MB, at most %3 MB)")
                             .arg(path)
                             .arg((file.size() + (1 << 20) - 1) >> 20)
                             .arg(maxSize >> 20));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFileError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    return FromBytes(bytes, path);
}

QString LinePosition(int line, int lineCount, const QString &fileName)
{
    return QStringLiteral("Line %1 of %2 in %3 ").arg(line).arg(lineCount).arg(fileName);
}

QString PageCaption(const QString &path, const QString &outputDirectory)
{
    if (outputDirectory.isEmpty())
        return path;
    // For example, "C:/out" and "C:/out/Specs/a.prc" give the caption "Specs/a.prc".
    const QString base = WithTrailingChar(outputDirectory, QLatin1Char('/'));
    return StartsWithText(base, path) ? path.mid(base.size()) : path;
}

bool IsResultFolder(const QString &folderWord)
{
    static const char *const words[] = {"Metrics", "Specs", "Defis", "Requs", "Comments", "Exports", "Cases"};
    for (const char *w : words)
        if (SameText(folderWord, QLatin1String(w)))
            return true;
    return false;
}

TCounterpart SuggestCounterpartFile(const QString &activeCaption, const QString &outputDirectory,
                                    const QString &folderWord)
{
    TCounterpart result;
    const QString caption = FromStoredPath(activeCaption);
    const qsizetype slash = caption.indexOf(u'/');
    // The caption must begin with a relative result-folder name before its first "/": a slash at
    // -1 (none) or 0 (leading), or an absolute path, leaves Path empty.
    if (slash <= 0 || IsAbsolutePath(caption) || !IsResultFolder(caption.left(slash)))
        return result;
    // For example, caption "Specs/sub/a.txt", outputDirectory "/out" and folderWord "Metrics" give
    // "/out/Metrics/sub/a.txt"; Found tests only the folder, not the file.
    result.Path = WithTrailingChar(outputDirectory, QLatin1Char('/')) + folderWord + QLatin1Char('/')
                  + caption.mid(slash + 1);
    result.Found = QFileInfo(result.Path).absoluteDir().exists();
    return result;
}

qsizetype FindText(const QString &text, const QString &needle, qsizetype from)
{
    // from may equal the text's size, where no non-empty needle can be found; an empty needle is
    // refused because indexOf would match it at from.
    if (needle.isEmpty() || from < 0 || from > text.size())
        return -1;
    return text.indexOf(needle, from, Qt::CaseInsensitive);
}

QString ResultFilesFilter(int kindNumber, const QString &languageCode)
{
    // Kind 7 adds three extensions to the first group and gives them a group of their own; the
    // language code is always the last pattern of the first group.
    if (kindNumber == 7)
        return QStringLiteral("Result files|*.txt;*.xml;*.clc;*.csv;*.def;*.met;*.log;*.rep;*.pro;*.trc;*.cov;*.")
               + languageCode
               + QStringLiteral("|Cavoth files (*.pro,*.trc,*.cov)|*.pro;*.trc;*.cov;|All files(*.*)|*.*");
    return QStringLiteral("Result files from analysis|*.txt;*.xml;*.clc;*.csv;*.def;*.met;*.log;*.rep;*.") + languageCode
           + QStringLiteral("|All files(*.*)|*.*");
}

QString MetricsFilesFilter()
{
    return QStringLiteral("Metrics files(*.met)|*.met|Metrics files in XML format(*.xml)|*.xml|"
                          "All Metrics files in (*.met,*.xml)|*.met;*.xml");
}

} // namespace ViewerText
