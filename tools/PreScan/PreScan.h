#pragma once
// The pre-scanner of requirement texts: proposes the nouns the texts talk
// about and the control words that mark input, output, masks, reports and
// conditions, and writes them as a word list the shell loads.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

namespace PreScan {

// The tag of a known control word ("INPT", "OUTP", "MASK", "REPO", "CASE",
// "FUNC", "LINK"); empty for any other word. Case does not matter.
QString controlTag(const QString &word);

// Word list lines: the control words ("TAG word") first, then the nouns,
// numbered from 1. Entries that do not fit the fixed columns (a text longer
// than 99 characters, more than 9999 lines) are left out.
QStringList wordListLines(const QStringList &controlWords, const QStringList &nouns);

class Scanner
{
public:
    // Adds one text. The callback is asked now and then whether to stop;
    // returns false when it said so.
    bool addText(QStringView text, const std::function<bool()> &stop = {});

    // "TAG word" entries for the control words seen, in order of frequency.
    QStringList controlWords() const;
    // The proposed nouns, most frequent first.
    QStringList nouns() const;

private:
    struct WordStats
    {
        int count = 0;
        int votes = 0;          // evidence of being a noun
        int afterArticle = 0;   // "the report" against "shall report"
        int afterModal = 0;
        int lowerForms = 0;          // lower-case spellings away from a sentence start
        QHash<QString, int> forms;   // the other spellings there
        unsigned kind = 0;           // article, modal, filler: looked up once per word
    };
    void addWord(const QString &word, bool sentenceStart);

    QHash<QString, WordStats> m_words;   // by lower-case word
    QString m_previous;                  // lower-case, empty after punctuation
    unsigned m_previousKind = 0;
    bool m_modalPending = false;         // a modal verb waits for its verb
};

// The program: "last.xml" in the output directory, the staged texts below
// it, "functab.wrl" beside it. Returns one of ToolRuntime's exit statuses.
int runPreScan(const QStringList &arguments);

} // namespace PreScan
