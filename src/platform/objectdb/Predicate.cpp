/*
 * Compiles NSPredicate-style text for one class (key paths, comparisons, AND/OR/NOT,
 * TRUEPREDICATE, % arguments) into a tree of nodes. It then renders that tree, with a given
 * argument list, into an SQL WHERE fragment plus the values bound to its ? placeholders. Parser
 * tokenizes the whole text first, then descends by precedence: OR, AND, unary, comparison. It
 * resolves each key path through columnFor and collects the link joins it needs. compile keeps the
 * tree, the argument count and the joins, and render can run many times with different arguments,
 * each time checking the count, converting each value to the column's storage form and leaving sql
 * and values as they were on failure.
 */
#include "Predicate.h"

#include <QDateTime>

namespace nm::db {

namespace {

// Lt, Le, Gt and Ge must stay adjacent and in this order, because Renderer::compare picks their
// SQL symbol by the offset from Lt.
enum class Op { Eq, Ne, Lt, Le, Gt, Ge, In, Like, BeginsWith, EndsWith, Contains, Between };

// A right-hand value. It is either the index of a % argument (isArgument, taken from the render
// call's list) or a literal parsed from the text, with NIL held as an invalid QVariant.
struct Operand {
    bool isArgument = false;
    int argument = -1;
    QVariant literal;
};

struct Token {
    enum Type { Ident, Argument, Literal, Symbol, End } type = End;
    QString text;   // identifier / symbol (upper-cased keyword for Ident is compared separately)
    QVariant value; // literal
    int pos = 0;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
// A dot continues an identifier, so a key path such as owner.name comes out as one Ident token and
// is split later by columnFor.
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.'; }

} // namespace

// One node of the parsed tree. And/Or hold two or more children (combine flattens chains), Not
// holds one, Constant uses constant, and Compare uses the fields below.
struct Predicate::Node {
    enum Kind { And, Or, Not, Compare, Constant } kind = Constant;
    std::vector<std::shared_ptr<Node>> children;
    bool constant = true;
    // Compare
    QString column;
    // The storage kind the right-hand values are converted to. For a link it is the target's
    // primary key kind, set by resolve.
    PropertyKind valueKind = PropertyKind::Text;
    Op op = Op::Eq;
    std::vector<Operand> rhs;
    // Set when the right side was written as {a, b, ...}; only IN and BETWEEN accept that.
    bool braced = false;
};

namespace {

// Recursive-descent parser over a token list built up front. The first error met is kept in error_
// and later ones are ignored.
class Parser {
public:
    Parser(const ClassSchema &schema, const QString &text) : schema_(schema), text_(text) {}

    // Returns the tree, and fills argumentCount and joins, only on success. On any failure it
    // returns null, with error (when given) set to BadPredicate.
    std::shared_ptr<Predicate::Node> parse(DbError *error, int *argumentCount, QStringList *joins)
    {
        if (!tokenize())
            return fail(error);
        auto node = parseOr();
        // Tokens left after a complete expression are an error: in "a == 1 b" parsing stops at b.
        // A string literal token has no text, so the message says literal instead.
        if (node && peek().type != Token::End)
            setError(QStringLiteral("unexpected '%1'").arg(peek().text.isEmpty() ? QStringLiteral("literal") : peek().text));
        if (!error_.isEmpty())
            return fail(error);
        *argumentCount = arguments_;
        *joins = joins_;
        return node;
    }

private:
    std::shared_ptr<Predicate::Node> fail(DbError *error)
    {
        if (error) {
            error->code = DbError::BadPredicate;
            error->message = QStringLiteral("%1 in predicate \"%2\"").arg(error_, text_);
        }
        return nullptr;
    }
    void setError(const QString &message)
    {
        // Keeps only the first message, so the report points at where parsing first went wrong and
        // not at a later consequence of it.
        if (error_.isEmpty())
            error_ = message;
    }

    // Splits the whole text into tokens and appends one End token. Returns false at the first
    // character that fits no token kind.
    bool tokenize()
    {
        int i = 0;
        const int n = text_.size();
        while (i < n) {
            const QChar c = text_[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (isIdentStart(c)) {
                int j = i;
                while (j < n && isIdentChar(text_[j]))
                    ++j;
                t.type = Token::Ident;
                t.text = text_.mid(i, j - i);
                i = j;
            } else if (c == u'%') {
                // The accepted format specifiers. Each becomes one Argument token whatever its
                // letter, so %d and %@ are bound the same way.
                static const char *specs[] = {"%@", "%lld", "%llu", "%ld", "%lu", "%li", "%d", "%i", "%u", "%f", "%lf"};
                bool matched = false;
                for (const char *s : specs) {
                    const QLatin1String word(s);
                    if (QStringView(text_).mid(i).startsWith(word)) {
                        t.type = Token::Argument;
                        t.text = word;
                        i += word.size();
                        matched = true;
                        break;
                    }
                }
                if (!matched) {
                    setError(QStringLiteral("unsupported format at %1").arg(i));
                    return false;
                }
            } else if (c.isDigit() || (c == u'-' && i + 1 < n && text_[i + 1].isDigit())) {
                int j = i + 1;
                bool real = false;
                // At most one dot is taken: 2.50 becomes the double 2.5 and 12 the integer 12. In
                // 1.5.2 the second dot is left over and refused as an unexpected character.
                while (j < n && (text_[j].isDigit() || (text_[j] == u'.' && !real))) {
                    real = real || text_[j] == u'.';
                    ++j;
                }
                const QString num = text_.mid(i, j - i);
                t.type = Token::Literal;
                bool ok = false;
                // toLongLong fails on integers beyond 64 bits, which gives the bad number error.
                t.value = real ? QVariant(num.toDouble(&ok)) : QVariant(num.toLongLong(&ok));
                t.text = num;
                if (!ok) {
                    setError(QStringLiteral("bad number '%1'").arg(num));
                    return false;
                }
                i = j;
            } else if (c == u'\'' || c == u'"') {
                QString s;
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    // A backslash takes the next character literally, so 'it\'s' yields it's.
                    if (text_[j] == u'\\' && j + 1 < n) {
                        s += text_[j + 1];
                        j += 2;
                        continue;
                    }
                    // Only the quote character that opened the string closes it, so the other kind
                    // may appear inside without escaping.
                    if (text_[j] == c) {
                        closed = true;
                        ++j;
                        break;
                    }
                    s += text_[j++];
                }
                if (!closed) {
                    setError(QStringLiteral("unterminated string"));
                    return false;
                }
                t.type = Token::Literal;
                t.value = s;
                i = j;
            } else {
                // Two-character symbols come before their one-character prefixes, so <= is read as
                // one token and not as < followed by =.
                static const char *symbols[] = {"==", "!=", "<>", "<=", ">=", "=<", "=>", "&&", "||",
                                                "=", "<", ">", "!", "(", ")", "{", "}", ","};
                bool matched = false;
                for (const char *s : symbols) {
                    const QLatin1String sym(s);
                    if (QStringView(text_).mid(i).startsWith(sym)) {
                        t.type = Token::Symbol;
                        t.text = sym;
                        i += sym.size();
                        matched = true;
                        break;
                    }
                }
                if (!matched) {
                    setError(QStringLiteral("unexpected character '%1'").arg(c));
                    return false;
                }
            }
            tokens_.push_back(t);
        }
        // The End sentinel lets peek() and next() read past the last real token without bounds
        // checks.
        tokens_.push_back(Token{});
        return true;
    }

    const Token &peek() const { return tokens_[pos_]; }
    // Never moves past the End token, so at the end every further call returns End again.
    Token next() { return tokens_[pos_ < int(tokens_.size()) - 1 ? pos_++ : pos_]; }
    bool isKeyword(const Token &t, const char *word) const
    {
        return t.type == Token::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(const Token &t, const char *sym) const { return t.type == Token::Symbol && t.text == QLatin1String(sym); }
    // Words that cannot be a key path (case ignored); parseComparison refuses them as the left
    // side.
    bool isReserved(const QString &word) const
    {
        static const char *words[] = {"AND", "OR", "NOT", "IN", "LIKE", "BEGINSWITH", "ENDSWITH", "CONTAINS", "BETWEEN",
                                       "TRUE", "FALSE", "YES", "NO", "NIL", "NULL", "TRUEPREDICATE", "FALSEPREDICATE"};
        for (const char *w : words)
            if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }

    // OR binds looser than AND, so a AND b OR c groups as (a AND b) OR c.
    std::shared_ptr<Predicate::Node> parseOr()
    {
        auto left = parseAnd();
        if (!left)
            return nullptr;
        while (isKeyword(peek(), "OR") || isSymbol(peek(), "||")) {
            next();
            auto right = parseAnd();
            if (!right)
                return nullptr;
            left = combine(Predicate::Node::Or, left, right);
        }
        return left;
    }

    std::shared_ptr<Predicate::Node> parseAnd()
    {
        auto left = parseUnary();
        if (!left)
            return nullptr;
        while (isKeyword(peek(), "AND") || isSymbol(peek(), "&&")) {
            next();
            auto right = parseUnary();
            if (!right)
                return nullptr;
            left = combine(Predicate::Node::And, left, right);
        }
        return left;
    }

    // Flattens chains of one kind: a AND b AND c becomes one And node with three children instead
    // of nested pairs, which keeps the SQL shallow.
    std::shared_ptr<Predicate::Node> combine(Predicate::Node::Kind kind, std::shared_ptr<Predicate::Node> a,
                                             std::shared_ptr<Predicate::Node> b)
    {
        if (a->kind == kind) {
            a->children.push_back(std::move(b));
            return a;
        }
        auto n = std::make_shared<Predicate::Node>();
        n->kind = kind;
        n->children = {std::move(a), std::move(b)};
        return n;
    }

    std::shared_ptr<Predicate::Node> parseUnary()
    {
        // Each NOT or group nests the SQL too, and SQLite's parser stack ends long before this
        // one's: a predicate nested deeper than any written here is refused.
        const bool nests = isKeyword(peek(), "NOT") || isSymbol(peek(), "!") || isSymbol(peek(), "(");
        // A token that would nest is refused once kMaxDepth levels are open. Other calls still
        // count a level, which is released when they return.
        if (nests && depth_ >= kMaxDepth) {
            setError(QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth));
            return nullptr;
        }
        // Level decrements depth_ on every return path, the early error returns included.
        struct Level {
            int &depth;
            ~Level() { --depth; }
        } level{++depth_};
        if (isKeyword(peek(), "NOT") || isSymbol(peek(), "!")) {
            next();
            auto child = parseUnary();
            if (!child)
                return nullptr;
            auto n = std::make_shared<Predicate::Node>();
            n->kind = Predicate::Node::Not;
            n->children = {std::move(child)};
            return n;
        }
        // A group returns its inner node directly. No node marks the parentheses, because
        // rendering And/Or adds its own.
        if (isSymbol(peek(), "(")) {
            next();
            auto inner = parseOr();
            if (!inner)
                return nullptr;
            if (!isSymbol(peek(), ")")) {
                setError(QStringLiteral("missing ')'"));
                return nullptr;
            }
            next();
            return inner;
        }
        if (isKeyword(peek(), "TRUEPREDICATE") || isKeyword(peek(), "FALSEPREDICATE")) {
            auto n = std::make_shared<Predicate::Node>();
            n->kind = Predicate::Node::Constant;
            // next() consumes the keyword, and its text decides the constant.
            n->constant = isKeyword(next(), "TRUEPREDICATE");
            return n;
        }
        return parseComparison();
    }

    // Consumes one right-hand token. Arguments are numbered in order of appearance: in a == %@ AND
    // b IN {%@, %@} they get 0, 1 and 2, and the predicate needs three.
    bool parseOperand(Operand &out)
    {
        const Token t = next();
        if (t.type == Token::Argument) {
            out.isArgument = true;
            out.argument = arguments_++;
            return true;
        }
        if (t.type == Token::Literal) {
            out.literal = t.value;
            return true;
        }
        if (isKeyword(t, "TRUE") || isKeyword(t, "YES")) {
            out.literal = true;
            return true;
        }
        if (isKeyword(t, "FALSE") || isKeyword(t, "NO")) {
            out.literal = false;
            return true;
        }
        // NIL and NULL become an invalid QVariant, which convert passes through as SQL NULL.
        if (isKeyword(t, "NIL") || isKeyword(t, "NULL")) {
            out.literal = QVariant();
            return true;
        }
        setError(t.type == Token::End ? QStringLiteral("missing value at end")
                                      : QStringLiteral("expected a value, found '%1'").arg(t.text));
        return false;
    }

    std::shared_ptr<Predicate::Node> parseComparison()
    {
        const Token key = next();
        // The left side must be an identifier that is not a keyword, so a value on the left, as in
        // 5 == a, is refused.
        if (key.type != Token::Ident || isReserved(key.text)) {
            setError(key.type == Token::End ? QStringLiteral("missing comparison at end")
                                            : QStringLiteral("expected a key path, found '%1'").arg(key.text));
            return nullptr;
        }
        auto n = std::make_shared<Predicate::Node>();
        n->kind = Predicate::Node::Compare;
        // Resolving comes before the operator because it sets valueKind, which the type checks at
        // the end of this function need.
        if (!resolve(key.text, *n))
            return nullptr;

        const Token opTok = next();
        struct {
            const char *text;
            Op op;
            bool keyword;
        } static const ops[] = {
            {"==", Op::Eq, false}, {"=", Op::Eq, false}, {"!=", Op::Ne, false}, {"<>", Op::Ne, false},
            {"<", Op::Lt, false}, {"<=", Op::Le, false}, {"=<", Op::Le, false}, {">", Op::Gt, false},
            {">=", Op::Ge, false}, {"=>", Op::Ge, false}, {"IN", Op::In, true}, {"LIKE", Op::Like, true},
            {"BEGINSWITH", Op::BeginsWith, true}, {"ENDSWITH", Op::EndsWith, true},
            {"CONTAINS", Op::Contains, true}, {"BETWEEN", Op::Between, true}};
        bool found = false;
        for (const auto &o : ops) {
            if (o.keyword ? isKeyword(opTok, o.text) : isSymbol(opTok, o.text)) {
                n->op = o.op;
                found = true;
                break;
            }
        }
        if (!found) {
            setError(opTok.type == Token::End ? QStringLiteral("missing operator after '%1'").arg(key.text)
                                              : QStringLiteral("unknown operator '%1'").arg(opTok.text));
            return nullptr;
        }

        // A braced list is read item by item until }. Anything else after an item, End included,
        // gives missing '}'.
        if (isSymbol(peek(), "{")) {
            next();
            n->braced = true;
            for (;;) {
                Operand o;
                if (!parseOperand(o))
                    return nullptr;
                n->rhs.push_back(o);
                if (isSymbol(peek(), ",")) {
                    next();
                    continue;
                }
                if (isSymbol(peek(), "}")) {
                    next();
                    break;
                }
                setError(QStringLiteral("missing '}'"));
                return nullptr;
            }
        } else {
            Operand o;
            if (!parseOperand(o))
                return nullptr;
            n->rhs.push_back(o);
        }

        // Checks that operator and right side fit. Text operators work only on text columns, and a
        // list only with IN or BETWEEN. An unbraced IN or BETWEEN needs an argument, whose list is
        // checked at render time.
        const bool text = n->valueKind == PropertyKind::Text;
        switch (n->op) {
        case Op::Like:
        case Op::BeginsWith:
        case Op::EndsWith:
        case Op::Contains:
            if (!text) {
                setError(QStringLiteral("'%1' is not text").arg(key.text));
                return nullptr;
            }
            [[fallthrough]];
        case Op::Eq:
        case Op::Ne:
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge:
            if (n->braced) {
                setError(QStringLiteral("a list needs IN or BETWEEN"));
                return nullptr;
            }
            break;
        case Op::In:
            if (!n->braced && !n->rhs[0].isArgument) {
                setError(QStringLiteral("IN needs a list"));
                return nullptr;
            }
            break;
        case Op::Between:
            // A braced BETWEEN needs exactly two items; an argument is checked for two bounds when
            // rendered.
            if (n->braced ? n->rhs.size() != 2 : !n->rhs[0].isArgument) {
                setError(QStringLiteral("BETWEEN needs {lower, upper}"));
                return nullptr;
            }
            break;
        }
        return n;
    }

    // Resolves a key path of at most one link hop to a column expression.
    bool resolve(const QString &keyPath, Predicate::Node &n)
    {
        // columnFor validates the path and returns the column expression. For one link hop it also
        // returns the link name to join.
        QString join;
        DbError e;
        n.column = Predicate::columnFor(schema_, keyPath, &join, &e);
        if (n.column.isEmpty()) {
            setError(e.message);
            return false;
        }
        // Each link is joined once, however many comparisons use it.
        if (!join.isEmpty() && !joins_.contains(join))
            joins_.append(join);
        const QStringList parts = keyPath.split(u'.');
        const ClassSchema *owner = &schema_;
        // columnFor has already checked that a two-part path starts with a link, so the lookups
        // below find their properties.
        if (parts.size() == 2)
            owner = schema_.property(parts[0])->linkTarget();
        const Property *p = owner->property(parts.last());
        n.valueKind = p->kind;
        // A link column holds the target's key. Comparisons on it therefore use the target's
        // primary key kind, or Integer (its rowid) when the target has none.
        if (p->isLink()) {
            const ClassSchema *target = p->linkTarget();
            n.valueKind = target->hasPrimaryKey() ? target->primaryKey()->kind : PropertyKind::Integer;
        }
        return true;
    }

    const ClassSchema &schema_;
    static constexpr int kMaxDepth = 24;
    int depth_ = 0;
    QString text_;
    std::vector<Token> tokens_;
    int pos_ = 0;
    int arguments_ = 0;
    QStringList joins_;
    QString error_;
};

// Bool and the char types count as numbers, so true can stand for the integer 1.
bool isNumeric(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Converts an argument to the storage form of kind; false when it cannot stand for one.
bool convert(PropertyKind kind, const QVariant &in, QVariant &out)
{
    // A null value of any type but string or bytes becomes SQL NULL whatever the column kind.
    // Strings and bytes go on to the per-kind handling.
    if (in.isNull() && in.typeId() != QMetaType::QString && in.typeId() != QMetaType::QByteArray) {
        out = QVariant();
        return true;
    }
    switch (kind) {
    case PropertyKind::Integer:
    case PropertyKind::Boolean:
        if (!isNumeric(in))
            return false;
        // Booleans become 0 or 1; other numbers go through toLongLong.
        out = in.typeId() == QMetaType::Bool ? qint64(in.toBool()) : in.toLongLong();
        return true;
    case PropertyKind::Double:
        if (!isNumeric(in))
            return false;
        out = in.toDouble();
        return true;
    case PropertyKind::Text:
        if (in.typeId() == QMetaType::QString) {
            // A null QString compares as NULL, an empty one as empty text.
            out = in.toString().isNull() ? QVariant() : in;
            return true;
        }
        // Bytes and numbers are compared in their text form, so 42 is compared as "42".
        if (in.typeId() == QMetaType::QByteArray || isNumeric(in)) {
            out = in.toString();
            return true;
        }
        return false;
    case PropertyKind::Date:
        // Dates are stored as milliseconds since the epoch; an invalid date counts as NULL.
        if (in.typeId() == QMetaType::QDateTime) {
            const QDateTime d = in.toDateTime();
            out = d.isValid() ? QVariant(d.toMSecsSinceEpoch()) : QVariant();
            return true;
        }
        // Plain numbers are taken as milliseconds already; a boolean is refused.
        if (isNumeric(in) && in.typeId() != QMetaType::Bool) {
            out = in.toLongLong();
            return true;
        }
        return false;
    case PropertyKind::Bytes:
        if (in.typeId() != QMetaType::QByteArray)
            return false;
        out = in;
        return true;
    // No value converts to a link kind. resolve gives a link comparison its target key's kind
    // instead.
    case PropertyKind::Link:
        return false;
    }
    return false;
}

// Reads the list argument of IN or BETWEEN. Text and bytes are refused, so a single string is
// never taken as a list.
bool toList(const QVariant &v, QVariantList &out)
{
    const int t = v.typeId();
    if (t == QMetaType::QVariantList) {
        out = v.toList();
        return true;
    }
    if (t == QMetaType::QStringList) {
        for (const QString &s : v.toStringList())
            out.append(s);
        return true;
    }
    if (t == QMetaType::QString || t == QMetaType::QByteArray || !v.canConvert<QVariantList>())
        return false;
    out = v.value<QVariantList>();
    return true;
}

// NSPredicate LIKE pattern (* and ? wildcards, backslash escapes) -> GLOB pattern; every other
// character is literal.
QString likeToGlob(const QString &pattern)
{
    QString out;
    out.reserve(pattern.size() + 4);
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // An escaped wildcard or [ becomes a one-character class, so a\*b gives a[*]b. Other
        // escaped characters are copied bare, and a trailing backslash stays a literal backslash.
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar e = pattern[++i];
            if (e == u'*' || e == u'?' || e == u'[')
                out += u'[' + QString(e) + u']';
            else
                out += e;
        } else if (c == u'[') {
            out += QStringLiteral("[[]");
        } else {
            out += c;
        }
    }
    return out;
}

// Escapes the GLOB wildcards in text so it matches only itself: 50*off becomes 50[*]off.
QString globLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'*' || c == u'?' || c == u'[')
            out += u'[' + QString(c) + u']';
        else
            out += c;
    }
    return out;
}

} // namespace

// Allows ASCII letters, digits and underscore only, not starting with a digit. _x1 passes; 1x and
// names with non-ASCII letters fail. Only such names are pasted into SQL.
bool isPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_') || name[0].unicode() > 127)
        return false;
    for (const QChar c : name)
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

// Precondition: isPlainIdentifier(name). Such a name holds no quote character, so wrapping it in
// double quotes needs no escaping.
QString quoteIdentifier(const QString &name)
{
    Q_ASSERT(isPlainIdentifier(name));
    return u'"' + name + u'"';
}

// Maps a key path to its column expression. With owner a link, owner.name gives "j_owner"."name"
// and join owner, while a plain name gives t."name" and clears join. Deeper paths, unknown or
// unstored properties, and a hop through a non-link give an empty string and BadPredicate.
QString Predicate::columnFor(const ClassSchema &schema, const QString &keyPath, QString *join, DbError *error)
{
    auto fail = [&](const QString &message) {
        if (error) {
            error->code = DbError::BadPredicate;
            error->message = message;
        }
        return QString();
    };
    const QStringList parts = keyPath.split(u'.');
    if (parts.size() > 2)
        return fail(QStringLiteral("key path '%1' has more than one link hop").arg(keyPath));
    const Property *p = schema.property(parts[0]);
    // Property names must also pass isPlainIdentifier, because they are pasted into the SQL text.
    if (!p || !p->stored || !isPlainIdentifier(p->name))
        return fail(QStringLiteral("'%1' is not a stored property of %2").arg(parts[0], schema.className));
    if (parts.size() == 1) {
        if (join)
            join->clear();
        return QStringLiteral("t.") + quoteIdentifier(p->name);
    }
    if (!p->isLink())
        return fail(QStringLiteral("'%1' is not a link").arg(parts[0]));
    const ClassSchema *target = p->linkTarget();
    const Property *q = target->property(parts[1]);
    if (!q || !q->stored || !isPlainIdentifier(q->name))
        return fail(QStringLiteral("'%1' is not a stored property of %2").arg(parts[1], target->className));
    if (join)
        *join = p->name;
    return QStringLiteral("\"j_%1\".").arg(p->name) + quoteIdentifier(q->name);
}

// Returns null, with error filled by the parser, when the text does not parse. The result is const
// and can be rendered with any number of argument lists.
std::shared_ptr<const Predicate> Predicate::compile(const ClassSchema &schema, const QString &text, DbError *error)
{
    auto p = std::make_shared<Predicate>();
    Parser parser(schema, text);
    p->root_ = parser.parse(error, &p->argumentCount_, &p->joins_);
    if (!p->root_)
        return nullptr;
    return p;
}

namespace {

// Appends SQL for a tree to sql, and to values one entry per ? it writes, in the same order. The
// i-th value therefore belongs to the i-th placeholder.
struct Renderer {
    const QVariantList &args;
    QString &sql;
    std::vector<BoundValue> &values;
    QString error;

    bool operand(const Predicate::Node &, const Operand &o, QVariant &raw)
    {
        // render has checked the argument count, so every argument index is in range.
        raw = o.isArgument ? args.value(o.argument) : o.literal;
        return true;
    }

    bool value(const Predicate::Node &n, const QVariant &raw, QVariant &out)
    {
        if (!convert(n.valueKind, raw, out)) {
            error = QStringLiteral("argument of type %1 does not fit %2")
                        .arg(QString::fromLatin1(raw.typeName() ? raw.typeName() : "?"), n.column);
            return false;
        }
        return true;
    }

    // rawText is stored with the value; only the BEGINSWITH bounds set it, and they pass UTF-8
    // bytes.
    void bind(const QVariant &v, bool rawText = false)
    {
        sql += u'?';
        values.push_back({v, rawText});
    }

    bool compare(const Predicate::Node &n)
    {
        const QString &col = n.column;
        QVariant raw;
        switch (n.op) {
        // IN splits NULL out of the list, because col IN (NULL) never matches. {1, nil} renders
        // (col IN (?) OR col IS NULL), {nil} renders col IS NULL, and an empty list renders 0,
        // which matches nothing.
        case Op::In: {
            QVariantList items;
            if (n.braced) {
                for (const auto &o : n.rhs) {
                    operand(n, o, raw);
                    items.append(raw);
                }
            } else if (!toList(args.value(n.rhs[0].argument), items)) {
                error = QStringLiteral("IN needs a list argument for %1").arg(col);
                return false;
            }
            QVariantList converted;
            bool hasNull = false;
            for (const QVariant &item : items) {
                QVariant v;
                if (!value(n, item, v))
                    return false;
                if (v.isNull())
                    hasNull = true;
                else
                    converted.append(v);
            }
            if (converted.isEmpty()) {
                sql += hasNull ? col + QStringLiteral(" IS NULL") : QStringLiteral("0");
                return true;
            }
            sql += hasNull ? QStringLiteral("(") + col + QStringLiteral(" IN (") : col + QStringLiteral(" IN (");
            for (int i = 0; i < converted.size(); ++i) {
                if (i)
                    sql += u',';
                bind(converted[i]);
            }
            sql += u')';
            if (hasNull)
                sql += QStringLiteral(" OR ") + col + QStringLiteral(" IS NULL)");
            return true;
        }
        case Op::Between: {
            QVariantList bounds;
            if (n.braced) {
                for (const auto &o : n.rhs) {
                    operand(n, o, raw);
                    bounds.append(raw);
                }
            } else if (!toList(args.value(n.rhs[0].argument), bounds) || bounds.size() != 2) {
                error = QStringLiteral("BETWEEN needs two bounds for %1").arg(col);
                return false;
            }
            QVariant lo, hi;
            if (!value(n, bounds[0], lo) || !value(n, bounds[1], hi))
                return false;
            // A nil bound makes BETWEEN match nothing.
            if (lo.isNull() || hi.isNull()) {
                sql += QStringLiteral("0");
                return true;
            }
            sql += col + QStringLiteral(" BETWEEN ");
            bind(lo);
            sql += QStringLiteral(" AND ");
            bind(hi);
            return true;
        }
        default:
            break;
        }

        operand(n, n.rhs[0], raw);
        QVariant v;
        if (!value(n, raw, v))
            return false;
        switch (n.op) {
        case Op::Eq:
            // Equality with nil is rendered IS NULL, because = NULL never holds.
            if (v.isNull()) {
                sql += col + QStringLiteral(" IS NULL");
            } else {
                sql += col + QStringLiteral(" = ");
                bind(v);
            }
            return true;
        // IS NOT treats NULL as a value, so a != 5 also matches rows whose a is NULL, and a != nil
        // matches every non-null row.
        case Op::Ne:
            if (v.isNull()) {
                sql += col + QStringLiteral(" IS NOT NULL");
            } else {
                sql += col + QStringLiteral(" IS NOT ");
                bind(v);
            }
            return true;
        case Op::Lt:
        case Op::Le:
        case Op::Gt:
        case Op::Ge: {
            // Ordering against nil matches nothing.
            if (v.isNull()) {
                sql += QStringLiteral("0");
                return true;
            }
            static const char *sym[] = {"<", "<=", ">", ">="};
            // Picks the symbol by the operator's offset from Lt, so Ge gives >=.
            sql += col + u' ' + QLatin1String(sym[int(n.op) - int(Op::Lt)]) + u' ';
            bind(v);
            return true;
        }
        case Op::Like:
        case Op::EndsWith:
        case Op::Contains:
            if (v.isNull()) {
                sql += QStringLiteral("0");
                return true;
            }
            // GLOB is case-sensitive and matches the whole text. So ENDSWITH x binds *x and
            // CONTAINS x binds *x*, with the text's own wildcards escaped.
            sql += col + QStringLiteral(" GLOB ");
            if (n.op == Op::Like)
                bind(likeToGlob(v.toString()));
            else if (n.op == Op::EndsWith)
                bind(u'*' + globLiteral(v.toString()));
            else
                bind(u'*' + globLiteral(v.toString()) + u'*');
            return true;
        case Op::BeginsWith: {
            if (v.isNull()) {
                sql += QStringLiteral("0");
                return true;
            }
            // Renders a range instead of a pattern: prefix ab gives col >= ab AND col < ac, both
            // bound as UTF-8 bytes.
            const QByteArray lo = v.toString().toUtf8();
            // An empty prefix matches every non-null text.
            if (lo.isEmpty()) {
                sql += col + QStringLiteral(" IS NOT NULL");
                return true;
            }
            // Every text with the prefix lies in [prefix, prefix with its last byte raised);
            // UTF-8 has no 0xFF byte, so the raise never carries.
            QByteArray hi = lo;
            hi[hi.size() - 1] = char(quint8(hi[hi.size() - 1]) + 1);
            sql += u'(' + col + QStringLiteral(" >= ");
            bind(lo, true);
            sql += QStringLiteral(" AND ") + col + QStringLiteral(" < ");
            bind(hi, true);
            sql += u')';
            return true;
        }
        default:
            return false;
        }
    }

    // Renders one node recursively. And/Or are parenthesised so the tree's grouping holds in SQL,
    // and Constant becomes 1 or 0.
    bool node(const Predicate::Node &n)
    {
        switch (n.kind) {
        case Predicate::Node::Constant:
            sql += n.constant ? QStringLiteral("1") : QStringLiteral("0");
            return true;
        case Predicate::Node::Not:
            // NULL counts as false, so NOT of it is true (as a nil comparison is false).
            sql += QStringLiteral("((");
            if (!node(*n.children[0]))
                return false;
            sql += QStringLiteral(") IS NOT 1)");
            return true;
        case Predicate::Node::And:
        case Predicate::Node::Or:
            sql += u'(';
            for (size_t i = 0; i < n.children.size(); ++i) {
                if (i)
                    sql += n.kind == Predicate::Node::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
                if (!node(*n.children[i]))
                    return false;
            }
            sql += u')';
            return true;
        case Predicate::Node::Compare:
            return compare(n);
        }
        return false;
    }
};

} // namespace

bool Predicate::render(const QVariantList &arguments, QString &sql, std::vector<BoundValue> &values, DbError *error) const
{
    // The number of arguments must equal the number of % specifiers in the text; this is checked
    // before anything is written.
    if (arguments.size() != argumentCount_) {
        if (error) {
            error->code = DbError::BadPredicate;
            error->message = QStringLiteral("predicate needs %1 arguments, got %2").arg(argumentCount_).arg(arguments.size());
        }
        return false;
    }
    // Marks where this call began, so a failure can remove its partial SQL and values and leave
    // the caller's buffers as they were.
    const int sqlMark = sql.size();
    const size_t valueMark = values.size();
    Renderer r{arguments, sql, values, {}};
    if (!r.node(*root_)) {
        sql.truncate(sqlMark);
        values.resize(valueMark);
        if (error) {
            error->code = DbError::BadPredicate;
            error->message = r.error;
        }
        return false;
    }
    return true;
}

} // namespace nm::db
