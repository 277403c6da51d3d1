// One Java source through the tree-sitter grammar into the analyser's
// model. The tree is walked with a cursor and an explicit stack, so deep
// nesting costs memory, never the call stack.
#include "Java.h"

#include "CodePage1250.h"

#include <QStringDecoder>

#include <tree_sitter/api.h>

#include <cstring>
#include <memory>

// The Java grammar's language object, from the tree-sitter grammar linked into the tool.
extern "C" const TSLanguage *tree_sitter_java(void);

namespace Java {

int levelOf(int rule)
{
    // Rules not listed here, and values outside the enum, get level 3.
    switch (rule) {
    case RuleInput:
    case RuleEqualsNoHashCode:
        return 1;
    case RuleEmptyCatch:
    case RulePublicField:
        return 2;
    default:
        return 3;
    }
}

QString ruleText(int rule)
{
    // Indexed by Rule, so this order must follow the enum's; a value outside it gives an empty
    // text.
    static const char *const texts[] = {
        "J000 Source is not Java or holds syntax errors",
        "J001 Empty catch block",
        "J002 Catching java.lang.Exception or Throwable",
        "J003 Public mutable field",
        "J004 Method longer than the limit",
        "J005 Missing serialVersionUID in a Serializable class",
        "J006 System.out used for logging",
        "J007 equals overridden without hashCode",
    };
    return rule >= 0 && rule < RuleCount ? QLatin1String(texts[rule]) : QString();
}

FunctionTable FunctionTable::fromLines(const QStringList &lines)
{
    FunctionTable t;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // The text up to the first blank is the qualified name and the rest, trimmed, the kind:
        // "java.sql.Statement.execute  Database access" gives owner "java.sql.Statement", simple
        // "execute" and kind "Database access". A line without a blank gets the kind "Function".
        const qsizetype blank = line.indexOf(u' ');
        Entry e;
        e.qualified = blank < 0 ? line : line.left(blank);
        e.kind = blank < 0 ? QStringLiteral("Function") : line.mid(blank).trimmed();
        e.simple = e.qualified.section(u'.', -1);
        e.owner = e.qualified.section(u'.', 0, -2);
        // A name ending in a dot has no simple name and is dropped.
        if (!e.simple.isEmpty())
            t.entries.push_back(e);
    }
    return t;
}

// ---- Decoding -------------------------------------------------------------------

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void appendUtf8(QByteArray &out, char32_t c)
{
    // One code point encoded as UTF-8 through QString.
    out += QString::fromUcs4(&c, 1).toUtf8();
}

// Java translates \uXXXX before it reads tokens. Escapes of line ends stay as
// they are: translated they would move every later line.
QByteArray translateUnicodeEscapes(const QByteArray &in)
{
    if (!in.contains("\\u"))
        return in;
    QByteArray out;
    out.reserve(in.size());
    const qsizetype n = in.size();
    int backslashes = 0;
    for (qsizetype i = 0; i < n;) {
        const char c = in[i];
        if (c == '\\' && backslashes % 2 == 0 && i + 1 < n && in[i + 1] == 'u') {
            qsizetype j = i + 1;
            while (j < n && in[j] == 'u')
                ++j;
            // Fewer than four bytes after the u's, or a non-hex digit, leaves the escape as
            // written.
            if (j + 4 <= n) {
                int v = 0;
                bool ok = true;
                for (int k = 0; k < 4; ++k) {
                    const int h = hexValue(in[j + k]);
                    ok = ok && h >= 0;
                    // A bad digit adds zero here; ok alone decides whether the escape is used.
                    v = v * 16 + qMax(0, h);
                }
                if (ok && v != 0x0A && v != 0x0D) {
                    char32_t code = char32_t(v);
                    qsizetype next = j + 4;
                    // A surrogate pair written as two escapes.
                    if (v >= 0xD800 && v <= 0xDBFF && next + 6 <= n && in[next] == '\\' && in[next + 1] == 'u') {
                        int low = 0;
                        bool okLow = true;
                        for (int k = 0; k < 4; ++k) {
                            const int h = hexValue(in[next + 2 + k]);
                            okLow = okLow && h >= 0;
                            low = low * 16 + qMax(0, h);
                        }
                        if (okLow && low >= 0xDC00 && low <= 0xDFFF) {
                            code = 0x10000 + ((char32_t(v) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                            next += 6;
                        }
                    }
                    // A surrogate left on its own cannot be encoded in UTF-8 and becomes U+FFFD.
                    if (code >= 0xD800 && code <= 0xDFFF)
                        code = 0xFFFD;
                    appendUtf8(out, code);
                    i = next;
                    backslashes = 0;
                    continue;
                }
            }
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        out += c;
        ++i;
    }
    return out;
}

bool looksBinary(const QByteArray &bytes)
{
    // Only the first 64 KiB are checked. A NUL byte means binary at once; otherwise control bytes
    // other than tab, CR, LF, form feed and 0x1A must exceed one in twenty: 3,300 of 65,536 bytes
    // is binary (66,000 > 65,536), 3,276 is not.
    const qsizetype n = qMin<qsizetype>(bytes.size(), 65536);
    int control = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const uchar u = uchar(bytes[k]);
        if (u == 0)
            return true;
        if (u < 0x20 && u != '\t' && u != '\r' && u != '\n' && u != '\f' && u != 0x1A)
            ++control;
    }
    return n > 0 && control * 20 > n;
}

} // namespace

// The order matters: the binary check runs after UTF-16 is converted, because UTF-16 text is full
// of zero bytes, and the escapes are translated last so their output joins UTF-8 text.
DecodedText decodeSource(const QByteArray &bytes)
{
    DecodedText d;
    QByteArray utf8;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        d.byteOrderMark = true;
        utf8 = bytes.mid(3);
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        d.byteOrderMark = true;
        auto decoder = QStringDecoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = decoder(QByteArrayView(bytes).sliced(2));
        utf8 = text.toUtf8();
    } else {
        utf8 = bytes;
    }
    if (looksBinary(utf8)) {
        d.binary = true;
        // A binary result carries no text; analyse reports it as failed.
        return d;
    }
    QStringDecoder check(QStringDecoder::Utf8);
    (void)check(utf8);
    if (check.hasError())
        utf8 = CodePage1250::decode(utf8).toUtf8();
    d.utf8 = translateUnicodeEscapes(utf8);
    return d;
}

// ---- The walk -------------------------------------------------------------------

namespace {

// One byte per kind, so the table of all grammar symbols stays small.
enum Kind : uint8_t {
    KOther,
    KPackage,
    KImport,
    KClass,
    KInterface,
    KEnum,
    KRecord,
    KAnnotationType,
    KObjectCreation,
    KClassBody,
    KMethod,
    KConstructor,
    KCompactConstructor,
    KField,
    KConstant,
    KEnumConstant,
    KInvocation,
    KExplicitConstructor,
    KIf,
    KWhile,
    KDo,
    KFor,
    KEnhancedFor,
    KSwitch,
    KSwitchLabel,
    KTry,
    KCatch,
    KSynchronized,
    KTernary,
    KBinary,
    KComment,
    KLiteralText,
    KIdentifier,
    KTypeIdentifier,
    KStatement,
    KError,
};

// Maps every grammar symbol to a Kind once, so the walk compares small numbers instead of node
// type strings.
class Grammar
{
public:
    Grammar() : language(tree_sitter_java())
    {
        const uint32_t count = ts_language_symbol_count(language);
        kinds.assign(count, KOther);
        static const std::pair<const char *, Kind> named[] = {
            {"package_declaration", KPackage},
            {"import_declaration", KImport},
            {"class_declaration", KClass},
            {"interface_declaration", KInterface},
            {"enum_declaration", KEnum},
            {"record_declaration", KRecord},
            {"annotation_type_declaration", KAnnotationType},
            {"object_creation_expression", KObjectCreation},
            {"class_body", KClassBody},
            {"method_declaration", KMethod},
            {"constructor_declaration", KConstructor},
            {"compact_constructor_declaration", KCompactConstructor},
            {"field_declaration", KField},
            {"constant_declaration", KConstant},
            {"enum_constant", KEnumConstant},
            {"method_invocation", KInvocation},
            {"explicit_constructor_invocation", KExplicitConstructor},
            {"if_statement", KIf},
            {"while_statement", KWhile},
            {"do_statement", KDo},
            {"for_statement", KFor},
            {"enhanced_for_statement", KEnhancedFor},
            {"switch_expression", KSwitch},
            {"switch_statement", KSwitch},
            {"switch_label", KSwitchLabel},
            {"try_statement", KTry},
            {"try_with_resources_statement", KTry},
            {"catch_clause", KCatch},
            {"synchronized_statement", KSynchronized},
            {"ternary_expression", KTernary},
            {"binary_expression", KBinary},
            {"line_comment", KComment},
            {"block_comment", KComment},
            {"string_literal", KLiteralText},
            {"text_block", KLiteralText},
            {"character_literal", KLiteralText},
            {"identifier", KIdentifier},
            {"type_identifier", KTypeIdentifier},
            {"local_variable_declaration", KStatement},
            {"ERROR", KError},
        };
        for (uint32_t s = 0; s < count; ++s) {
            const char *name = ts_language_symbol_name(language, TSSymbol(s));
            // Keywords, punctuation and other symbols that are not regular stay KOther; only the
            // one named "ERROR" is marked.
            if (!name || ts_language_symbol_type(language, TSSymbol(s)) != TSSymbolTypeRegular) {
                if (name && std::strcmp(name, "ERROR") == 0)
                    kinds[s] = KError;
                continue;
            }
            Kind k = KOther;
            for (const auto &[text, kind] : named)
                if (std::strcmp(name, text) == 0)
                    k = kind;
            const size_t len = std::strlen(name);
            // Any other symbol ending in "_statement", such as "return_statement" or
            // "expression_statement", counts as a statement; statements named in the table keep
            // their own kind.
            if (k == KOther && len > 10 && std::strcmp(name + len - 10, "_statement") == 0)
                k = KStatement;
            kinds[s] = k;
        }
        // Field ids are looked up once; the number is the length of the field's name.
        fieldName = ts_language_field_id_for_name(language, "name", 4);
        fieldType = ts_language_field_id_for_name(language, "type", 4);
        fieldBody = ts_language_field_id_for_name(language, "body", 4);
        fieldCondition = ts_language_field_id_for_name(language, "condition", 9);
        fieldObject = ts_language_field_id_for_name(language, "object", 6);
        fieldAlternative = ts_language_field_id_for_name(language, "alternative", 11);
        fieldOperator = ts_language_field_id_for_name(language, "operator", 8);
    }
    Kind kind(TSNode n) const
    {
        const TSSymbol s = ts_node_symbol(n);
        // The parser's error nodes carry a symbol outside the grammar's.
        if (s == TSSymbol(-1))
            return KError;
        // A symbol beyond the table is treated as KOther.
        return s < kinds.size() ? Kind(kinds[s]) : KOther;
    }

    const TSLanguage *language;
    std::vector<uint8_t> kinds;
    TSFieldId fieldName, fieldType, fieldBody, fieldCondition, fieldObject, fieldAlternative, fieldOperator;
};

const Grammar &grammar()
{
    // One Grammar for all parses, built on first use.
    static const Grammar g;
    return g;
}

// Runs of whitespace become one blank and leading or trailing whitespace is dropped. Past max
// characters the text is cut to max and "..." appended: with max 160 the 161st character ends it
// and 163 characters come back.
QString collapse(const QString &text, int max = 160)
{
    QString out;
    out.reserve(qMin<qsizetype>(text.size(), max + 1));
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            blank = !out.isEmpty();
            continue;
        }
        if (blank)
            out += u' ';
        blank = false;
        out += c;
        if (out.size() > max) {
            out.chop(1);
            out += QStringLiteral("...");
            break;
        }
    }
    return out;
}

// Class names whose creation counts as a File access (names starting with "File", and
// RandomAccessFile) or else as a Stream access.
const QSet<QString> &streamClasses()
{
    static const QSet<QString> names{
        QStringLiteral("FileInputStream"), QStringLiteral("FileOutputStream"), QStringLiteral("FileReader"),
        QStringLiteral("FileWriter"), QStringLiteral("RandomAccessFile"), QStringLiteral("PrintWriter"),
        QStringLiteral("PrintStream"), QStringLiteral("BufferedReader"), QStringLiteral("BufferedWriter"),
        QStringLiteral("InputStreamReader"), QStringLiteral("OutputStreamWriter"), QStringLiteral("ObjectInputStream"),
        QStringLiteral("ObjectOutputStream"), QStringLiteral("DataInputStream"), QStringLiteral("DataOutputStream"),
        QStringLiteral("BufferedInputStream"), QStringLiteral("BufferedOutputStream"), QStringLiteral("Scanner"),
        QStringLiteral("ZipInputStream"), QStringLiteral("ZipOutputStream"), QStringLiteral("GZIPInputStream"),
        QStringLiteral("GZIPOutputStream")};
    return names;
}

// Method names that count as database access only with a java.sql or javax.sql import, a receiver
// starting with "java.sql" or DriverManager, since names such as "execute" or "commit" are common
// elsewhere.
const QSet<QString> &jdbcCalls()
{
    static const QSet<QString> names{
        QStringLiteral("executeQuery"), QStringLiteral("executeUpdate"), QStringLiteral("execute"),
        QStringLiteral("executeBatch"), QStringLiteral("executeLargeUpdate"), QStringLiteral("prepareStatement"),
        QStringLiteral("prepareCall"), QStringLiteral("createStatement"), QStringLiteral("getConnection"),
        QStringLiteral("commit"), QStringLiteral("rollback"), QStringLiteral("setAutoCommit")};
    return names;
}

// Fills one Source in a single pass. m_types, m_methods and m_depth mirror the declarations
// enclosing the current node; each entered node pushes one Frame, and leave pops it and undoes
// what enter added to those stacks.
class Walker
{
public:
    Walker(const QByteArray &src, Source &out, const FunctionTable &table, CancelFlag cancel)
        : m_src(src), m_out(out), m_table(table), m_cancel(cancel), m_g(grammar())
    {
    }

    // A pre-order walk: after enter, the cursor goes down when enter allows it; otherwise the node
    // is left, and the walk climbs through parents, leaving each, until a next sibling exists.
    // Every entered node, the root included, is left once.
    void run(TSNode root)
    {
        // One flag per source row plus one; rows beyond are ignored by the bounds checks.
        m_codeRows.assign(size_t(m_out.lines.size()) + 1, 0);
        m_commentRows.assign(size_t(m_out.lines.size()) + 1, 0);
        TSTreeCursor c = ts_tree_cursor_new(root);
        // The cursor is freed on every exit, including a Cancelled thrown by enter.
        const std::unique_ptr<TSTreeCursor, void (*)(TSTreeCursor *)> guard(&c, ts_tree_cursor_delete);
        bool descend = enter(c);
        for (;;) {
            if (descend && ts_tree_cursor_goto_first_child(&c)) {
                descend = enter(c);
                continue;
            }
            leave();
            bool moved = false;
            while (!(moved = ts_tree_cursor_goto_next_sibling(&c))) {
                if (!ts_tree_cursor_goto_parent(&c))
                    break;
                leave();
            }
            if (!moved)
                break;
            descend = enter(c);
        }
        finish();
    }

private:
    // A name's bytes and the method or type it was met in.
    struct Span
    {
        // An index into m_out.methods for identifiers, or into m_out.types for type identifiers; a
        // and b are byte offsets into m_src.
        int owner;
        uint32_t a, b;
    };
    struct Frame
    {
        Kind kind;
        bool type = false, method = false;
        int depth = 0;   // nesting added by this node
        // Set on an ERROR node so leave lowers m_errorDepth again.
        bool error = false;
    };

    QString text(TSNode n) const
    {
        const uint32_t a = ts_node_start_byte(n), b = ts_node_end_byte(n);
        // Node offsets are byte offsets into the UTF-8 text that was parsed.
        return QString::fromUtf8(m_src.constData() + a, qsizetype(b) - qsizetype(a));
    }
    // The declaration up to where its body starts.
    QString head(TSNode n, TSNode body) const
    {
        // A declaration without a body, such as an abstract method, is taken whole; either way at
        // most 240 characters.
        const uint32_t a = ts_node_start_byte(n);
        const uint32_t b = ts_node_is_null(body) ? ts_node_end_byte(n) : ts_node_start_byte(body);
        return collapse(QString::fromUtf8(m_src.constData() + a, qsizetype(b) - qsizetype(a)), 240);
    }
    // Tree-sitter rows start at 0, reported lines at 1.
    static int line(TSNode n) { return int(ts_node_start_point(n).row) + 1; }
    static int lastLine(TSNode n) { return int(ts_node_end_point(n).row) + 1; }
    TSNode field(TSNode n, TSFieldId id) const { return ts_node_child_by_field_id(n, id); }
    TSNode childOfType(TSNode n, const char *type) const
    {
        // The first direct child, named or not, with that type name, or a null node when none
        // exists.
        TSTreeCursor c = ts_tree_cursor_new(n);
        TSNode found{};
        bool have = false;
        if (ts_tree_cursor_goto_first_child(&c)) {
            do {
                const TSNode k = ts_tree_cursor_current_node(&c);
                if (std::strcmp(ts_node_type(k), type) == 0) {
                    found = k;
                    have = true;
                    break;
                }
            } while (ts_tree_cursor_goto_next_sibling(&c));
        }
        ts_tree_cursor_delete(&c);
        return have ? found : TSNode{};
    }
    QStringList namedChildTexts(TSNode n) const
    {
        QStringList out;
        if (ts_node_is_null(n))
            return out;
        const uint32_t count = ts_node_named_child_count(n);
        // A type_list is opened and its entries taken one by one, so "implements A, B<C>" gives
        // "A" and "B<C>"; at most 64 children are read per node.
        for (uint32_t k = 0; k < count && k < 64; ++k) {
            const TSNode child = ts_node_named_child(n, k);
            if (std::strcmp(ts_node_type(child), "type_list") == 0)
                out << namedChildTexts(child);
            else
                out << collapse(text(child));
        }
        return out;
    }
    QString modifiers(TSNode n) const
    {
        const TSNode m = childOfType(n, "modifiers");
        // Collapsed, so the modifier words are separated by single blanks as hasWord expects.
        return ts_node_is_null(m) ? QString() : collapse(text(m));
    }
    static bool hasWord(const QString &mods, const char *word)
    {
        return mods.split(u' ').contains(QLatin1String(word));
    }
    int currentType() const { return m_types.empty() ? -1 : m_types.back(); }
    // Points into m_out.methods and must not be kept across addMethod, whose push_back may move
    // the vector's elements.
    Method *currentMethod() { return m_methods.empty() ? nullptr : &m_out.methods[size_t(m_methods.back())]; }
    bool inInterface() const
    {
        const int t = currentType();
        // Annotation types count as interfaces for the implicit public and static rules.
        return t >= 0 && (m_out.types[size_t(t)].kind == QLatin1String("interface")
                          || m_out.types[size_t(t)].kind == QLatin1String("annotation"));
    }

    void markCode(TSNode n)
    {
        // Every row the node spans is marked, so a token or literal spanning several rows marks
        // them all.
        const uint32_t a = ts_node_start_point(n).row, b = ts_node_end_point(n).row;
        for (uint32_t r = a; r <= b && r < m_codeRows.size(); ++r)
            m_codeRows[r] = 1;
    }

    int pushType(TSNode n, const char *kind, TSNode body)
    {
        Type t;
        t.kind = QLatin1String(kind);
        const TSNode name = field(n, m_g.fieldName);
        t.name = ts_node_is_null(name) ? QString() : text(name);
        t.line = line(n);
        t.lastLine = lastLine(n);
        t.outer = currentType();
        const QString mods = modifiers(n);
        const bool inIface = inInterface();
        // Members of an interface are public unless declared private.
        t.isPublic = hasWord(mods, "public") || (inIface && !hasWord(mods, "private"));
        // Every kind but "class" is marked static, and so is any type declared in an interface.
        t.isStatic = hasWord(mods, "static") || inIface || t.kind != QLatin1String("class");
        t.isAbstract = hasWord(mods, "abstract") || t.kind == QLatin1String("interface");
        t.header = head(n, body);
        // Nested types take their outer type's qualified name, top-level types the package:
        // package "shop", class Order, nested Line gives "shop.Order.Line".
        QString prefix = t.outer >= 0 ? m_out.types[size_t(t.outer)].qualifiedName
                                      : m_out.package;
        if (t.name.isEmpty())
            t.name = QStringLiteral("%1$%2").arg(t.outer >= 0 ? m_out.types[size_t(t.outer)].name : QStringLiteral("anonymous")).arg(++m_anonymous);
        t.qualifiedName = prefix.isEmpty() ? t.name : prefix + u'.' + t.name;
        const TSNode super = childOfType(n, "superclass");
        if (!ts_node_is_null(super) && ts_node_named_child_count(super) > 0)
            t.superclass = collapse(text(ts_node_named_child(super, 0)));
        // Classes list their interfaces under super_interfaces, interfaces their parents under
        // extends_interfaces; both end up in interfaces.
        for (const char *list : {"super_interfaces", "extends_interfaces"}) {
            const TSNode ifaces = childOfType(n, list);
            t.interfaces << namedChildTexts(ifaces);
        }
        // Record components become final fields, so the field rules and cohesion see them; compact
        // constructors take them as parameters.
        if (t.kind == QLatin1String("record")) {
            const TSNode params = childOfType(n, "formal_parameters");
            const uint32_t count = ts_node_is_null(params) ? 0 : ts_node_named_child_count(params);
            for (uint32_t k = 0; k < count; ++k) {
                const TSNode p = ts_node_named_child(params, k);
                const TSNode pn = field(p, m_g.fieldName), pt = field(p, m_g.fieldType);
                if (ts_node_is_null(pn) || ts_node_is_null(pt))
                    continue;
                Field f;
                f.name = text(pn);
                f.type = collapse(text(pt));
                f.line = line(p);
                f.isFinal = true;
                f.declaration = QStringLiteral("component ") + collapse(text(p));
                t.fields.push_back(f);
            }
        }
        m_out.types.push_back(t);
        const int index = int(m_out.types.size()) - 1;
        // Popped again by leave through the frame's type flag.
        m_types.push_back(index);
        return index;
    }

    void addMethod(TSNode n, Kind k)
    {
        Method m;
        m.type = currentType();
        const TSNode name = field(n, m_g.fieldName);
        m.name = ts_node_is_null(name) ? QStringLiteral("(unnamed)") : text(name);
        m.line = line(n);
        m.lastLine = lastLine(n);
        // Both constructor kinds count as constructors.
        m.isConstructor = k != KMethod;
        const QString mods = modifiers(n);
        const bool inIface = inInterface();
        m.isPublic = hasWord(mods, "public") || (inIface && !hasWord(mods, "private"));
        m.isStatic = hasWord(mods, "static");
        const TSNode body = field(n, m_g.fieldBody);
        m.signature = head(n, body);
        // A bodiless declaration's head still ends with its semicolon.
        if (m.signature.endsWith(u';'))
            m.signature.chop(1);
        if (k == KMethod) {
            const TSNode type = field(n, m_g.fieldType);
            m.returnType = ts_node_is_null(type) ? QString() : collapse(text(type));
            const TSNode dims = childOfType(n, "dimensions");
            // Dimensions written after the parameters, as in "int values()[]", belong to the
            // return type.
            if (!ts_node_is_null(dims))
                m.returnType += text(dims);
        }
        const TSNode params = childOfType(n, "formal_parameters");
        const uint32_t count = ts_node_is_null(params) ? 0 : ts_node_named_child_count(params);
        for (uint32_t i = 0; i < count; ++i) {
            const TSNode p = ts_node_named_child(params, i);
            const char *pk = ts_node_type(p);
            Param par;
            if (std::strcmp(pk, "formal_parameter") == 0) {
                const TSNode pn = field(p, m_g.fieldName), pt = field(p, m_g.fieldType);
                par.name = ts_node_is_null(pn) ? QString() : text(pn);
                par.type = ts_node_is_null(pt) ? QString() : collapse(text(pt));
                const TSNode dims = childOfType(p, "dimensions");
                if (!ts_node_is_null(dims))
                    par.type += text(dims);
            } else if (std::strcmp(pk, "spread_parameter") == 0) {
                // "Type... name": an array of the type.
                const QString all = collapse(text(p));
                const qsizetype dots = all.indexOf(QLatin1String("..."));
                // "String... names" gives type "String[]" and name "names".
                par.type = (dots < 0 ? all : all.left(dots)).section(u' ', -1) + QStringLiteral("[]");
                par.name = all.section(u' ', -1);
            } else {
                // Any other named child of the parameter list is skipped.
                continue;
            }
            if (!par.name.isEmpty())
                m.params.push_back(par);
        }
        if (k == KCompactConstructor && m.type >= 0)
            for (const Field &f : m_out.types[size_t(m.type)].fields)
                m.params.push_back({f.name, f.type});
        m_out.methods.push_back(m);
        const int index = int(m_out.methods.size()) - 1;
        if (m.type >= 0)
            m_out.types[size_t(m.type)].methods.push_back(index);
        m_methods.push_back(index);
        // Each method starts its own nesting count at 0, also a method of an anonymous class
        // inside another method.
        m_depth.push_back(0);
    }

    void addFields(TSNode n, bool constant)
    {
        const int t = currentType();
        // Fields outside any type are ignored.
        if (t < 0)
            return;
        const TSNode type = field(n, m_g.fieldType);
        const QString typeText = ts_node_is_null(type) ? QString() : collapse(text(type));
        const QString mods = modifiers(n);
        const uint32_t count = ts_node_named_child_count(n);
        for (uint32_t k = 0; k < count; ++k) {
            const TSNode d = ts_node_named_child(n, k);
            if (std::strcmp(ts_node_type(d), "variable_declarator") != 0)
                continue;
            const TSNode name = field(d, m_g.fieldName);
            if (ts_node_is_null(name))
                continue;
            Field f;
            f.name = text(name);
            f.type = typeText;
            const TSNode dims = childOfType(d, "dimensions");
            if (!ts_node_is_null(dims))
                f.type += text(dims);
            f.line = line(d);
            // Interface fields and constant declarations are public, static and final without
            // saying so.
            f.isPublic = hasWord(mods, "public") || constant;
            f.isStatic = hasWord(mods, "static") || constant;
            f.isFinal = hasWord(mods, "final") || constant;
            // "private int a, b[];" gives two fields: a of type "int" and b of type "int[]", each
            // with its own declaration text.
            f.declaration = collapse((mods.isEmpty() ? QString() : mods + u' ') + typeText + u' ' + text(d), 200);
            m_out.types[size_t(t)].fields.push_back(f);
        }
    }

    void addDecision(TSNode n, const QString &keyword, const QString &condition)
    {
        Method *m = currentMethod();
        // Decisions outside methods, such as a ternary in a field initializer, are not recorded.
        if (!m)
            return;
        // The depth includes the node's own level, since nest runs before this: an if inside a for
        // is at depth 2, a ternary directly in a method at 1.
        m_out.decisions.push_back({line(n), m_depth.empty() ? 1 : qMax(1, m_depth.back()), keyword, collapse(condition)});
    }

    void addAccess(TSNode n, const QString &kind, const QString &operation, TSNode arguments)
    {
        QString op = operation;
        // A first argument that is a string or text block is added, up to 100 characters: new
        // FileReader("a.txt") becomes new FileReader "a.txt".
        if (!ts_node_is_null(arguments) && ts_node_named_child_count(arguments) > 0) {
            const TSNode first = ts_node_named_child(arguments, 0);
            const char *t = ts_node_type(first);
            if (std::strcmp(t, "string_literal") == 0 || std::strcmp(t, "text_block") == 0)
                op += u' ' + collapse(text(first), 100);
        }
        const Method *m = currentMethod();
        QString where;
        // "Type.method" of the enclosing method, or empty outside any method.
        if (m)
            where = (m->type >= 0 ? m_out.types[size_t(m->type)].name + u'.' : QString()) + m->name;
        m_out.accesses.push_back({line(n), kind, op, where});
    }

    bool imports(const QString &prefix) const
    {
        for (const auto &[l, name] : m_out.imports)
            if (name.startsWith(prefix))
                return true;
        return false;
    }

    QString tableKind(const QString &simple, bool creation) const
    {
        for (const FunctionTable::Entry &e : m_table.entries) {
            if (e.simple != simple)
                continue;
            // A creation needs only an entry whose simple name starts with an upper-case letter. A
            // call also needs an import of the entry's owner or of its package: for
            // "java.sql.Statement.execute", any import starting with "java.sql" lets "execute"
            // count. The first fitting entry decides.
            if (creation ? e.simple.front().isUpper() : imports(e.owner.section(u'.', 0, -2)) || imports(e.owner))
                return e.kind;
        }
        return QString();
    }

    void addViolation(int rule, int first, int last, const QString &detail)
    {
        // Kept in the order found; finish sorts them by first line.
        m_out.violations.push_back({rule, first, last, detail});
    }

    bool enter(const TSTreeCursor &c)
    {
        // The flag is read every 4096 nodes, when the step counter's low twelve bits are zero; a
        // set flag ends the walk with Cancelled.
        if (m_cancel && (++m_steps & 0xFFF) == 0 && __atomic_load_n(m_cancel, __ATOMIC_RELAXED))
            throw Cancelled();
        const TSNode n = ts_tree_cursor_current_node(&c);
        const Kind k = m_g.kind(n);
        Frame f{k};
        const bool leaf = ts_node_child_count(n) == 0;
        // A missing node is a token the parser assumed in order to recover. Every one is counted,
        // but only while the count is at most 20 is a violation added.
        if (ts_node_is_missing(n)) {
            ++m_out.syntaxErrors;
            if (m_out.syntaxErrors <= 20)
                addViolation(RuleInput, line(n), line(n), QStringLiteral("Syntax error: %1 missing").arg(QLatin1String(ts_node_type(n))));
        }
        // Only leaves mark code rows, so a row holding just a comment inside a method still counts
        // as comment.
        if (k != KComment && leaf)
            markCode(n);
        switch (k) {
        case KError:
            // Only the outermost ERROR node counts; nested ones merely raise m_errorDepth. The
            // violation covers at most five lines.
            if (m_errorDepth == 0) {
                ++m_out.syntaxErrors;
                if (m_out.syntaxErrors <= 20)
                    addViolation(RuleInput, line(n), qMin(lastLine(n), line(n) + 4),
                                 QStringLiteral("Syntax error: %1").arg(collapse(text(n), 60)));
            }
            ++m_errorDepth;
            f.error = true;
            break;
        case KComment: {
            // Comments are not descended into.
            const uint32_t a = ts_node_start_point(n).row, b = ts_node_end_point(n).row;
            for (uint32_t r = a; r <= b && r < m_commentRows.size(); ++r)
                m_commentRows[r] = 1;
            m_frames.push_back(f);
            return false;
        }
        case KLiteralText:
            // Literals mark all their rows as code, as a text block spans several, and are not
            // descended into.
            markCode(n);
            m_frames.push_back(f);
            return false;
        case KPackage:
            // The name is the last named child; annotations before it are skipped.
            if (ts_node_named_child_count(n) > 0)
                m_out.package = collapse(text(ts_node_named_child(n, ts_node_named_child_count(n) - 1)));
            m_frames.push_back(f);
            return false;
        case KImport: {
            QString t = collapse(text(n));
            // Drops the "import" keyword: "import static a.B.c;" is kept as "static a.B.c".
            t.remove(0, 6);   // "import"
            if (t.endsWith(u';'))
                t.chop(1);
            m_out.imports.push_back({line(n), t.trimmed()});
            m_frames.push_back(f);
            return false;
        }
        case KClass:
            pushType(n, "class", field(n, m_g.fieldBody));
            f.type = true;
            break;
        case KInterface:
            pushType(n, "interface", field(n, m_g.fieldBody));
            f.type = true;
            break;
        case KEnum:
            pushType(n, "enum", field(n, m_g.fieldBody));
            f.type = true;
            break;
        case KRecord:
            pushType(n, "record", field(n, m_g.fieldBody));
            f.type = true;
            break;
        case KAnnotationType:
            pushType(n, "annotation", field(n, m_g.fieldBody));
            f.type = true;
            break;
        case KClassBody:
            // Only a class body directly under an object creation starts a type; the bodies of
            // declarations, and of enum constants, add nothing, so an enum constant's methods
            // belong to the enum.
            if (!m_frames.empty() && m_frames.back().kind == KObjectCreation) {
                // An anonymous class: its methods are its own.
                const TSNode parent = ts_node_parent(n);
                pushType(parent, "anonymous", n);
                Type &t = m_out.types.back();
                const TSNode base = field(parent, m_g.fieldType);
                if (!ts_node_is_null(base))
                    t.superclass = collapse(text(base));
                // A header such as "new Runnable() {...}".
                t.header = QStringLiteral("new ") + t.superclass + QStringLiteral("() {...}");
                f.type = true;
            }
            break;
        case KMethod:
        case KConstructor:
        case KCompactConstructor:
            addMethod(n, k);
            f.method = true;
            break;
        case KField:
        case KConstant:
            addFields(n, k == KConstant || inInterface());
            break;
        case KEnumConstant:
            // Enum constants become public static final fields typed with the enum's simple name.
            if (const int t = currentType(); t >= 0) {
                const TSNode name = field(n, m_g.fieldName);
                if (!ts_node_is_null(name)) {
                    Field fl;
                    fl.name = text(name);
                    fl.type = m_out.types[size_t(t)].name;
                    fl.line = line(n);
                    fl.isPublic = fl.isStatic = fl.isFinal = true;
                    fl.declaration = QStringLiteral("enum constant ") + collapse(text(n), 120);
                    m_out.types[size_t(t)].fields.push_back(fl);
                }
            }
            break;
        case KInvocation:
            invocation(n);
            break;
        case KExplicitConstructor:
            if (Method *m = currentMethod()) {
                const QString t = collapse(text(n));
                // this(...) and super(...) are kept as calls named by the text before the
                // parenthesis, such as "super".
                m->calls.push_back({line(n), t.section(u'(', 0, 0).trimmed()});
            }
            count(n);
            break;
        case KObjectCreation:
            creation(n);
            break;
        case KIf: {
            count(n);
            // An if that is the else branch of another if adds no level, so a chain "if (a) ...
            // else if (b) ... else if (c)" stays at depth 1 while adding three paths.
            const bool elseIf = !m_frames.empty() && m_frames.back().kind == KIf
                                && ts_tree_cursor_current_field_id(&c) == m_g.fieldAlternative;
            f.depth = elseIf ? 0 : 1;
            nest(f.depth);
            decide();
            addDecision(n, elseIf ? QStringLiteral("ELSE IF") : QStringLiteral("IF"), condition(n));
            break;
        }
        case KWhile:
            loop(n, f, QStringLiteral("WHILE"), condition(n));
            break;
        case KDo:
            loop(n, f, QStringLiteral("DO"), QStringLiteral("do ... while ") + condition(n));
            break;
        case KFor:
        case KEnhancedFor:
            loop(n, f, QStringLiteral("FOR"), head(n, field(n, m_g.fieldBody)));
            break;
        case KSwitch:
            // Only switch statements count as statements; a switch expression sits inside a
            // statement already counted.
            if (std::strcmp(ts_node_type(n), "switch_statement") == 0)
                count(n);
            f.depth = 1;
            nest(1);
            addDecision(n, QStringLiteral("SWITCH"), QStringLiteral("switch ") + condition(n));
            break;
        case KSwitchLabel: {
            const QString t = collapse(text(n));
            // One path per non-default label, however many constants the label lists.
            if (!t.startsWith(QLatin1String("default"))) {
                decide();
                addDecision(n, QStringLiteral("CASE"), t);
            }
            break;
        }
        case KTry:
            // A try adds a level but no path; each catch adds one.
            count(n);
            f.depth = 1;
            nest(1);
            break;
        case KCatch: {
            decide();
            const TSNode param = childOfType(n, "catch_formal_parameter");
            const QString caught = ts_node_is_null(param) ? QString() : collapse(text(param));
            addDecision(n, QStringLiteral("CATCH"), caught);
            const TSNode body = field(n, m_g.fieldBody);
            // A body holding only a comment has a named child and is not reported.
            if (!ts_node_is_null(body) && ts_node_named_child_count(body) == 0)
                addViolation(RuleEmptyCatch, line(n), lastLine(n), QStringLiteral("catch (%1) does nothing").arg(caught));
            const TSNode types = ts_node_is_null(param) ? TSNode{} : childOfType(param, "catch_type");
            // Each type of a multi-catch is checked by its last name segment, so
            // java.lang.Exception also counts; each generic type adds one violation.
            for (const QString &type : namedChildTexts(types)) {
                const QString simple = type.section(u'.', -1);
                if (simple == QLatin1String("Exception") || simple == QLatin1String("Throwable"))
                    addViolation(RuleCatchGeneric, line(n), line(n), QStringLiteral("catch (%1)").arg(caught));
            }
            break;
        }
        case KSynchronized:
            count(n);
            f.depth = 1;
            nest(1);
            break;
        case KTernary:
            decide();
            addDecision(n, QStringLiteral("?:"), collapse(text(field(n, m_g.fieldCondition))));
            break;
        case KBinary: {
            const TSNode op = field(n, m_g.fieldOperator);
            if (!ts_node_is_null(op)) {
                const char *t = ts_node_type(op);
                // Each && or || adds one path: "a && b || c" adds two.
                if (std::strcmp(t, "&&") == 0 || std::strcmp(t, "||") == 0)
                    decide();
            }
            break;
        }
        // Names are only noted here: turning every one into text costs more
        // than the parse; the few that matter are picked out at the end.
        case KIdentifier:
            // Identifiers are noted only inside methods, tagged with the innermost one.
            if (!m_methods.empty())
                m_idents.push_back({m_methods.back(), ts_node_start_byte(n), ts_node_end_byte(n)});
            break;
        case KTypeIdentifier:
            if (const int t = currentType(); t >= 0)
                m_typeIdents.push_back({t, ts_node_start_byte(n), ts_node_end_byte(n)});
            break;
        case KStatement:
            count(n);
            break;
        case KOther:
            break;
        }
        // Pushed after the switch so that the children see this node as the top frame, which the
        // else-if and anonymous-class checks rely on.
        m_frames.push_back(f);
        return true;
    }

    void leave()
    {
        if (m_frames.empty())
            return;
        const Frame f = m_frames.back();
        m_frames.pop_back();
        if (f.error)
            --m_errorDepth;
        // The depth belongs to the innermost method, whose entry is on top again once any nested
        // method has been left.
        if (f.depth && !m_depth.empty())
            m_depth.back() -= f.depth;
        if (f.method) {
            // m_methods and m_depth are pushed and popped together, so a non-empty m_depth always
            // has a current method.
            m_methods.pop_back();
            m_depth.pop_back();
        }
        if (f.type)
            m_types.pop_back();
    }

    // A loop: a statement, a level deeper, one more path.
    void loop(TSNode n, Frame &f, const QString &keyword, const QString &text)
    {
        count(n);
        f.depth = 1;
        nest(1);
        decide();
        addDecision(n, keyword, text);
    }

    void count(TSNode)
    {
        // Statements outside any method, such as in an initializer block, are not counted at all.
        if (Method *m = currentMethod()) {
            ++m->statements;
            ++m_out.statements;
        }
    }
    void nest(int by)
    {
        if (m_depth.empty() || !by)
            return;
        m_depth.back() += by;
        Method *m = currentMethod();
        // The deepest level reached becomes the method's nesting.
        m->nesting = qMax(m->nesting, m_depth.back());
    }
    void decide()
    {
        // Cyclomatic starts at 1; a method with one if and one && ends at 3.
        if (Method *m = currentMethod())
            ++m->cyclomatic;
    }
    QString condition(TSNode n) const
    {
        const TSNode c = field(n, m_g.fieldCondition);
        return ts_node_is_null(c) ? QString() : collapse(text(c));
    }

    void invocation(TSNode n)
    {
        const TSNode name = field(n, m_g.fieldName);
        if (ts_node_is_null(name))
            return;
        const QString method = text(name);
        const TSNode object = field(n, m_g.fieldObject);
        QString receiver = ts_node_is_null(object) ? QString() : text(object);
        // Only a plain receiver is shown: the viewer finds the name in its line.
        const bool plain = !receiver.isEmpty() && receiver.size() <= 40 && !receiver.contains(u'(')
                           && !receiver.contains(u'\n') && !receiver.contains(u' ');
        // "repo.save(x)" gives "repo.save"; "getRepo().save(x)" gives just "save".
        const QString shown = plain ? receiver + u'.' + method : method;
        if (Method *m = currentMethod())
            m->calls.push_back({line(name), shown});
        const TSNode arguments = childOfType(n, "argument_list");
        // Only print calls on System.out or System.err written that way are flagged.
        if ((receiver == QLatin1String("System.out") || receiver == QLatin1String("System.err"))
            && method.startsWith(QLatin1String("print")))
            addViolation(RuleSystemOut, line(n), line(n), collapse(text(n), 100));
        // Database comes first, Files next, then the function table; each call gives at most one
        // access. "stmt.executeQuery(\"SELECT 1\")" with a java.sql import gives a Database access
        // "stmt.executeQuery \"SELECT 1\"".
        if (jdbcCalls().contains(method) && (imports(QStringLiteral("java.sql")) || imports(QStringLiteral("javax.sql"))
                                             || receiver.startsWith(QLatin1String("java.sql"))
                                             || receiver == QLatin1String("DriverManager")))
            addAccess(n, QStringLiteral("Database"), shown, arguments);
        else if (receiver == QLatin1String("Files") || receiver == QLatin1String("java.nio.file.Files"))
            addAccess(n, QStringLiteral("File"), shown, arguments);
        else if (const QString kind = tableKind(method, false); !kind.isEmpty())
            addAccess(n, kind, shown, arguments);
    }

    void creation(TSNode n)
    {
        const TSNode type = field(n, m_g.fieldType);
        if (ts_node_is_null(type))
            return;
        const QString full = collapse(text(type));
        // Type arguments and package are removed: "java.io.FileReader" gives "FileReader",
        // "ArrayList<String>" gives "ArrayList"; the shown text keeps the package.
        const QString simple = full.section(u'<', 0, 0).section(u'.', -1).trimmed();
        const QString shown = QStringLiteral("new ") + full.section(u'<', 0, 0).trimmed();
        if (Method *m = currentMethod())
            m->calls.push_back({line(n), shown});
        const TSNode arguments = childOfType(n, "argument_list");
        if (streamClasses().contains(simple))
            addAccess(n, simple.startsWith(QLatin1String("File")) || simple == QLatin1String("RandomAccessFile")
                             ? QStringLiteral("File")
                             : QStringLiteral("Stream"),
                      shown, arguments);
        else if (const QString kind = tableKind(simple, true); !kind.isEmpty())
            addAccess(n, kind, shown, arguments);
    }

    // A view into m_src, without its own copy of the bytes.
    QByteArray bytesAt(const Span &x) const { return QByteArray::fromRawData(m_src.constData() + x.a, qsizetype(x.b - x.a)); }

    void collectNames()
    {
        // Names are made unique per type as bytes first, so each distinct name is turned into a
        // QString once.
        std::vector<QSet<QByteArray>> refs(m_out.types.size());
        for (const Span &x : m_typeIdents) {
            QSet<QByteArray> &set = refs[size_t(x.owner)];
            const QByteArray key = bytesAt(x);
            if (!set.contains(key))
                set.insert(QByteArray(key.constData(), key.size()));
        }
        for (size_t t = 0; t < refs.size(); ++t)
            for (const QByteArray &r : refs[t])
                m_out.types[t].typeRefs.insert(QString::fromUtf8(r));
        // The instance fields of each method's class that its body names.
        std::vector<QHash<QByteArray, QString>> fields(m_out.types.size());
        // Static fields are left out: fieldsUsed holds instance fields only.
        for (size_t t = 0; t < m_out.types.size(); ++t)
            for (const Field &f : m_out.types[t].fields)
                if (!f.isStatic)
                    fields[t].insert(f.name.toUtf8(), f.name);
        // Any identifier the method holds with a field's name counts, including a local, a
        // parameter or the method's own name; identifiers in an anonymous class's methods belong
        // to that class.
        for (const Span &x : m_idents) {
            Method &m = m_out.methods[size_t(x.owner)];
            if (m.type < 0 || fields[size_t(m.type)].isEmpty())
                continue;
            const auto it = fields[size_t(m.type)].constFind(bytesAt(x));
            if (it != fields[size_t(m.type)].cend())
                m.fieldsUsed.insert(it.value());
        }
    }

    void finish()
    {
        collectNames();
        // Lines: code where a token starts or runs, comment where only a comment is.
        LineCounts &lc = m_out.counts;
        lc.lines = int(m_out.lines.size());
        // A row with both code and a comment counts as code; a row with neither, such as an empty
        // or all-blank one, is blank.
        for (int r = 0; r < lc.lines; ++r) {
            if (m_codeRows[size_t(r)])
                ++lc.code;
            else if (m_commentRows[size_t(r)])
                ++lc.comment;
            else
                ++lc.blank;
        }
        // Rules over a whole type.
        for (const Type &t : m_out.types) {
            // Public non-final fields are flagged in classes and anonymous classes only; enums,
            // records and interfaces are exempt.
            if (t.kind == QLatin1String("class") || t.kind == QLatin1String("anonymous")) {
                for (const Field &fl : t.fields)
                    if (fl.isPublic && !fl.isFinal)
                        addViolation(RulePublicField, fl.line, fl.line, QStringLiteral("%1.%2 is public and not final").arg(t.name, fl.name));
            }
            // Matched by last segment, so "java.io.Serializable" counts; only interfaces the type
            // lists itself are checked.
            const bool serializable = std::any_of(t.interfaces.begin(), t.interfaces.end(), [](const QString &i) {
                return i.section(u'.', -1) == QLatin1String("Serializable");
            });
            if (serializable && t.kind == QLatin1String("class")
                && std::none_of(t.fields.begin(), t.fields.end(), [](const Field &fl) { return fl.name == QLatin1String("serialVersionUID"); }))
                addViolation(RuleNoSerialVersion, t.line, t.line, QStringLiteral("%1 is Serializable without serialVersionUID").arg(t.name));
            const Method *equals = nullptr;
            bool hashCode = false;
            for (int mi : t.methods) {
                const Method &m = m_out.methods[size_t(mi)];
                // Any non-static equals with one parameter counts, whatever its type; with
                // several, the last is used.
                if (m.name == QLatin1String("equals") && m.params.size() == 1 && !m.isStatic)
                    equals = &m;
                if (m.name == QLatin1String("hashCode") && m.params.empty())
                    hashCode = true;
            }
            if (equals && !hashCode)
                addViolation(RuleEqualsNoHashCode, equals->line, equals->line,
                             QStringLiteral("%1 overrides equals but not hashCode").arg(t.name));
        }
        // The stable sort keeps violations on the same line in the order they were found.
        std::stable_sort(m_out.violations.begin(), m_out.violations.end(),
                         [](const Violation &a, const Violation &b) { return a.firstLine < b.firstLine; });
    }

    const QByteArray &m_src;
    Source &m_out;
    const FunctionTable &m_table;
    CancelFlag m_cancel;
    const Grammar &m_g;
    std::vector<Frame> m_frames;
    std::vector<Span> m_idents, m_typeIdents;
    std::vector<int> m_types, m_methods, m_depth;
    std::vector<uint8_t> m_codeRows, m_commentRows;
    int m_errorDepth = 0;
    int m_anonymous = 0;
    quint64 m_steps = 0;
};

struct ParserDeleter
{
    void operator()(TSParser *p) const { ts_parser_delete(p); }
};
struct TreeDeleter
{
    void operator()(TSTree *t) const { ts_tree_delete(t); }
};

} // namespace

Source analyse(const QByteArray &bytes, const FunctionTable &table, CancelFlag cancel)
{
    Source out;
    const DecodedText d = decodeSource(bytes);
    // A binary file is not parsed: it fails with one violation and no lines.
    if (d.binary) {
        out.failed = true;
        out.problem = QStringLiteral("binary data, not a Java source");
        out.violations.push_back({RuleInput, 1, 1, QStringLiteral("The file holds binary data, not Java text")});
        return out;
    }
    // A byte order mark is reported both as a note and as a violation, but the analysis goes on.
    if (d.byteOrderMark) {
        out.notes << QStringLiteral("byte order mark removed");
        out.violations.push_back({RuleInput, 1, 1, QStringLiteral("The file starts with a byte order mark")});
    }
    // Lines as the reports show them; tree-sitter counts rows at "\n".
    {
        const QString text = QString::fromUtf8(d.utf8);
        // A trailing '\r' is removed, so CRLF files number rows as tree-sitter does. A final
        // newline leaves an empty last element that is removed: "a\nb\n" gives two lines, an empty
        // text none.
        out.lines = text.split(u'\n');
        for (QString &l : out.lines)
            if (l.endsWith(u'\r'))
                l.chop(1);
        if (!out.lines.isEmpty() && out.lines.back().isEmpty())
            out.lines.removeLast();
    }
    std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    // This fails when the grammar's version does not fit the runtime's.
    if (!ts_parser_set_language(parser.get(), grammar().language)) {
        out.failed = true;
        out.problem = QStringLiteral("the Java grammar does not fit the tree-sitter runtime");
        out.violations.push_back({RuleInput, 1, 1, out.problem});
        return out;
    }
    // A parse that runs away (pathological input) ends after a while in
    // proportion to the size; the cancel flag ends it at once.
    const uint64_t micros = 10'000'000 + uint64_t(d.utf8.size()) * 20;
    ts_parser_set_timeout_micros(parser.get(), micros);
    if (cancel)
        ts_parser_set_cancellation_flag(parser.get(), cancel);
    std::unique_ptr<TSTree, TreeDeleter> tree(
        ts_parser_parse_string(parser.get(), nullptr, d.utf8.constData(), uint32_t(d.utf8.size())));
    // No tree means a cancel or a timeout; the flag tells them apart.
    if (!tree) {
        if (cancel && __atomic_load_n(cancel, __ATOMIC_RELAXED))
            throw Cancelled();
        out.failed = true;
        out.problem = QStringLiteral("the parse did not end in time");
        out.violations.push_back({RuleInput, 1, 1, QStringLiteral("The source could not be parsed in time")});
        return out;
    }
    // Fills out: types, methods, counts, decisions, accesses and violations.
    Walker(d.utf8, out, table, cancel).run(ts_tree_root_node(tree.get()));
    const bool noTypes = out.types.empty();
    if (noTypes) {
        out.failed = true;
        // A file of only comments, or an empty one, has no code rows and is called "no Java text".
        // Its violation goes first, ahead of the sorted ones.
        out.problem = out.counts.code == 0 ? QStringLiteral("no Java text") : QStringLiteral("not a Java source: no class, interface, enum or record");
        out.violations.insert(out.violations.begin(), {RuleInput, 1, 1, QStringLiteral("No class, interface, enum or record declaration found")});
    }
    if (out.syntaxErrors > 0)
        out.notes << QStringLiteral("%1 syntax error(s), first in line %2").arg(out.syntaxErrors).arg([&] {
            // Since violations are sorted, this finds the earliest reported syntax error; 0 when
            // none was reported.
            for (const Violation &v : out.violations)
                if (v.rule == RuleInput && v.detail.startsWith(QLatin1String("Syntax")))
                    return v.firstLine;
            return 0;
        }());
    return out;
}

} // namespace Java
