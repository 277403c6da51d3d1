#pragma once
// Specification listings as the analysers write them: the procedural lists
// (interface, procedure, decision, data flow, data usage; one file per list
// or all joined), the module specifications of object-oriented sources and
// the object lists of requirement texts. The readers clean a listing into
// the lines a viewer shows and describe its entries; the sub-tree builders
// turn an entry's lines into nodes. QtCore only: no widgets.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One entry of a procedural listing.
struct TSpecsDescriptor
{
    int32_t ProgramIndex = -1;
    int32_t ListType = 0;   // 1..5, 0 when the type line names none
    QString Comment;        // lines joined by CR LF
    QString TableHeader;    // empty for data-flow entries
    int32_t FirstContentLine = 0;
    int32_t ContentLineCount = 0;
};

// One section of a module specification.
struct TSpecsObjDescriptor
{
    int32_t ProgramIndex = -1;
    int32_t SectionType = 0;        // 1..10
    int32_t FirstContentLine = 0;   // the caption line
    int32_t ContentLineCount = 0;   // including the caption line
};

// A node a sub-tree builder makes: its caption, icon and the index of the
// entry line it stands for (-1: none).
struct TSpecsNode
{
    QString Caption;
    int Icon = 0;
    int Line = -1;
    std::vector<TSpecsNode> Children;
};

namespace SpecsListing {

enum TListType { Interface = 1, Procedural, Decisional, DataFlow, UsedData };

// "Interface  Structure" .. "Used Data  Structure"; empty outside 1..5.
QString ListTypeCaption(int listType);
// The list type a caption names, 0 for none.
int ListTypeOf(const QString &caption);
// ".inf", ".prc", ".dec", ".dat", ".use".
const QStringList &NativeExtensions();
// The languages whose listings are procedural lists.
bool IsProceduralLanguage(const QString &languageCode);

// The open dialog's filter as the settings would store it ("Name|patterns|...")
// and the entry chosen first.
QString FilesFilter(const QString &languageCode, int &preselected);

// The files a listing is read from: the chosen one when its extension is
// "." + the language code, else the existing same-named native listings in
// their order.
QStringList FilesToRead(const QString &path, const QString &languageCode);

// 37 "-": what a frame line of a listing becomes.
QString FrameLine();
// 44 "-": above the table header in the header label.
QString HeaderRule();

// The source line an item line names: characters 2 to 6 for interface and
// procedural items, 5 to 9 for decisional ones; 0 when there is none.
int ItemSourceLine(int listType, const QString &itemLine);

// The children of an entry of a list type from its shown lines.
std::vector<TSpecsNode> SubTree(int listType, const QStringList &lines, bool compressed);

} // namespace SpecsListing

// A procedural listing, read and cleaned.
class TSpecsListing
{
public:
    // Reads lines as the listing holds them.
    void Parse(const QStringList &lines);
    // Reads the files of FilesToRead (code page 1250) one after another;
    // raises EFileError when none can be read.
    void Load(const QString &path, const QString &languageCode);

    // The cleaned lines: entry headers and content lines.
    const QStringList &Lines() const { return m_lines; }
    // In order of first appearance; a program repeated right after itself once.
    const QStringList &Programs() const { return m_programs; }
    const QList<TSpecsDescriptor> &Descriptors() const { return m_descriptors; }
    // Index into Lines() of each descriptor's header.
    const QList<int> &HeaderLines() const { return m_headerLines; }
    // The entry's content as the list view shows it: "|" becomes a blank.
    QStringList ContentOf(int descriptor) const;

    // The program name of a header line: after the prefix up to "Date:",
    // after the first "\" when it holds one; empty for other lines.
    static QString ProgramOfHeader(const QString &line);
    static bool IsHeader(const QString &line);

private:
    QStringList m_lines;
    QStringList m_programs;
    QList<TSpecsDescriptor> m_descriptors;
    QList<int> m_headerLines;
};

namespace SpecsObj {

// "Includes" .. "Test cases"; the comments and the titles as listed.
QString SectionCaption(int section);
QString SectionComment(int section);
QString SectionTitle(int section);
// The section whose title begins text, 0 for none.
int SectionOfTitle(const QString &text);

// "+" and 118 "-" and "+".
QString FrameLine();
// "+" and 53 "-": what a short frame becomes and what separates items.
QString Separator();
bool IsBanner(const QString &line);

// The source line of a shown item line (characters 1 to 5); 0 for none.
int ItemSourceLine(const QString &line);
// The referenced name of a reference line: its text from the 7th character.
QString ReferencedName(const QString &line);
// Where name stands in sourceLine: first followed by "(", then without its
// last character and trailing blanks. The column and the length matched;
// column -1 when not found.
QPair<int, int> FindReference(const QString &sourceLine, const QString &name);

// The children of a section from its shown lines (the caption line first).
std::vector<TSpecsNode> SubTree(int section, const QStringList &lines);
// The sections whose nodes lead to source lines.
bool HasSourceLines(int section);

} // namespace SpecsObj

// A module specification, read and cleaned.
class TSpecsObjListing
{
public:
    void Parse(const QStringList &lines);
    // Reads the file (code page 1250); raises EFileError.
    void Load(const QString &path);

    const QStringList &Lines() const { return m_lines; }
    const QStringList &Programs() const { return m_programs; }
    const QList<TSpecsObjDescriptor> &Descriptors() const { return m_descriptors; }
    // The section as the list view shows it: "|" becomes a blank, trailing blanks go.
    QStringList ContentOf(int descriptor) const;

private:
    QStringList m_lines;
    QStringList m_programs;
    QList<TSpecsObjDescriptor> m_descriptors;
};

namespace SpecsGer {

struct TObjectEntry
{
    QString Name;
    int Line = 0;   // 1-based
};
// The objects of a requirement listing in order, each name once (its first line).
QList<TObjectEntry> Objects(const QStringList &lines);
// The entries a typed text leaves: those beginning with it, or with a
// leading "*" those holding the rest; case is ignored.
QList<TObjectEntry> Narrow(const QList<TObjectEntry> &entries, const QString &typed);

} // namespace SpecsGer
