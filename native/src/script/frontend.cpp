#include "frontend.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kavo::script {

namespace {

enum class Tk { name, number, string, interp, op, eof };

struct Token {
    Tk kind = Tk::eof;
    std::string text;
    int line = 1;
    // Interpolated strings: literal pieces (raw, escapes kept) around the
    // expression sources, with the line each expression starts on.
    std::vector<std::string> literals;
    std::vector<std::string> exprs;
    std::vector<int> exprLines;
};

struct FrontSyntaxError : std::runtime_error {
    FrontSyntaxError(int l, const std::string& m) : std::runtime_error(m), line(l) {}
    int line;
};

bool frontIsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool frontIsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool frontIsNameChar(char c) {
    return frontIsNameStart(c) || frontIsDigit(c);
}

// Level of a long bracket opening at s[i] ("[[" is 0, "[=[" 1), -1 if none.
int frontLongLevel(std::string_view s, std::size_t i) {
    if (i >= s.size() || s[i] != '[') return -1;
    std::size_t j = i + 1;
    int level = 0;
    while (j < s.size() && s[j] == '=') {
        ++level;
        ++j;
    }
    return j < s.size() && s[j] == '[' ? level : -1;
}

class FrontLexer {
public:
    FrontLexer(std::string_view src, int line) : s_(src), line_(line) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        for (;;) {
            Token t = next();
            const bool end = t.kind == Tk::eof;
            out.push_back(std::move(t));
            if (end) return out;
        }
    }

private:
    [[noreturn]] void fail(const std::string& m) const { throw FrontSyntaxError(line_, m); }

    char at(std::size_t k) const { return k < s_.size() ? s_[k] : '\0'; }

    // Skips a long bracket at i_, counting its lines; returns its text.
    std::string longBracket(int level) {
        const std::size_t start = i_;
        i_ += static_cast<std::size_t>(level) + 2;
        const std::string close = "]" + std::string(static_cast<std::size_t>(level), '=') + "]";
        const std::size_t end = s_.find(close, i_);
        if (end == std::string_view::npos) fail("unfinished long string or comment");
        for (std::size_t k = i_; k < end; ++k) {
            if (s_[k] == '\n') ++line_;
        }
        i_ = end + close.size();
        return std::string(s_.substr(start, i_ - start));
    }

    void skipSpace() {
        for (;;) {
            const char c = at(i_);
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++i_;
            } else if (c == '-' && at(i_ + 1) == '-') {
                i_ += 2;
                const int level = frontLongLevel(s_, i_);
                if (level >= 0) {
                    longBracket(level);
                } else {
                    while (i_ < s_.size() && s_[i_] != '\n') ++i_;
                }
            } else {
                return;
            }
        }
    }

    std::string number() {
        const std::size_t start = i_;
        std::string digits;
        if (at(i_) == '0' && (at(i_ + 1) == 'b' || at(i_ + 1) == 'B')) {
            i_ += 2;
            uint64_t v = 0;
            bool any = false;
            while (at(i_) == '0' || at(i_) == '1' || at(i_) == '_') {
                if (at(i_) != '_') {
                    if (v >> 63) fail("binary number literal is too large");
                    v = v * 2 + static_cast<uint64_t>(at(i_) - '0');
                    any = true;
                }
                ++i_;
            }
            if (!any || frontIsNameChar(at(i_))) fail("malformed number");
            return std::to_string(v);
        }
        const bool hex = at(i_) == '0' && (at(i_ + 1) == 'x' || at(i_ + 1) == 'X');
        if (hex) i_ += 2;
        for (;;) {
            const char c = at(i_);
            const bool exponent = hex ? (c == 'p' || c == 'P') : (c == 'e' || c == 'E');
            if (exponent && (at(i_ + 1) == '+' || at(i_ + 1) == '-')) {
                i_ += 2;
            } else if (frontIsNameChar(c) || c == '.') {
                ++i_;
            } else {
                break;
            }
        }
        for (std::size_t k = start; k < i_; ++k) {
            if (s_[k] != '_') digits += s_[k];
        }
        return digits;
    }

    std::string quoted(char q) {
        const std::size_t start = i_++;
        while (i_ < s_.size() && s_[i_] != q) {
            if (s_[i_] == '\n') fail("unfinished string");
            if (s_[i_] == '\\') {
                ++i_;
                if (at(i_) == '\n') ++line_;
                if (at(i_) == 'z') {
                    ++i_;
                    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' ||
                                              s_[i_] == '\r')) {
                        if (s_[i_] == '\n') ++line_;
                        ++i_;
                    }
                    continue;
                }
            }
            ++i_;
        }
        if (i_ >= s_.size()) fail("unfinished string");
        ++i_;
        return std::string(s_.substr(start, i_ - start));
    }

    // Backtick string: literal runs and the sources of {expressions}.
    Token interpolated() {
        Token t;
        t.kind = Tk::interp;
        t.line = line_;
        ++i_;
        std::string literal;
        for (;;) {
            if (i_ >= s_.size()) fail("unfinished interpolated string");
            const char c = s_[i_];
            if (c == '`') {
                ++i_;
                break;
            }
            if (c == '\n') fail("unfinished interpolated string");
            if (c == '\\') {
                literal += c;
                literal += at(i_ + 1);
                if (at(i_ + 1) == '\n') ++line_;
                i_ += 2;
                continue;
            }
            if (c == '{') {
                t.literals.push_back(literal);
                literal.clear();
                ++i_;
                const std::size_t start = i_;
                const int exprLine = line_;
                int depth = 0;
                while (i_ < s_.size()) {
                    const char d = s_[i_];
                    if (d == '"' || d == '\'') {
                        quoted(d);
                        continue;
                    }
                    if (d == '`') fail("nested interpolated strings are not supported");
                    if (d == '\n') ++line_;
                    if (d == '{') ++depth;
                    if (d == '}') {
                        if (depth == 0) break;
                        --depth;
                    }
                    ++i_;
                }
                if (i_ >= s_.size()) fail("unfinished interpolated string");
                if (i_ == start) fail("empty interpolation expression");
                t.exprs.emplace_back(s_.substr(start, i_ - start));
                t.exprLines.push_back(exprLine);
                ++i_;
                continue;
            }
            literal += c;
            ++i_;
        }
        t.literals.push_back(literal);
        return t;
    }

    Token next() {
        skipSpace();
        Token t;
        t.line = line_;
        if (i_ >= s_.size()) return t;
        const char c = s_[i_];
        if (frontIsNameStart(c)) {
            const std::size_t start = i_;
            while (frontIsNameChar(at(i_))) ++i_;
            t.kind = Tk::name;
            t.text = std::string(s_.substr(start, i_ - start));
            return t;
        }
        if (frontIsDigit(c) || (c == '.' && frontIsDigit(at(i_ + 1)))) {
            t.kind = Tk::number;
            t.text = number();
            return t;
        }
        if (c == '"' || c == '\'') {
            t.kind = Tk::string;
            t.text = quoted(c);
            return t;
        }
        if (c == '`') return interpolated();
        if (c == '[') {
            const int level = frontLongLevel(s_, i_);
            if (level >= 0) {
                t.kind = Tk::string;
                t.text = longBracket(level);
                return t;
            }
        }
        static const char* const kOps[] = {"...", "//=", "..=", "::", "->", "==", "~=", "<=",
                                           ">=", "+=", "-=", "*=", "/=", "%=", "^=", "//",
                                           ".."};
        t.kind = Tk::op;
        for (const char* op : kOps) {
            if (s_.substr(i_).starts_with(op)) {
                t.text = op;
                i_ += t.text.size();
                return t;
            }
        }
        if (std::string_view("+-*/%^#<>=(){}[];:,.?|&@!").find(c) == std::string_view::npos) {
            fail(std::string("unexpected character '") + c + "'");
        }
        t.text = std::string(1, c);
        ++i_;
        return t;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    int line_;
};

// Output text that remembers the source line of its last token, so later
// tokens land on their own lines.
struct Frag {
    std::string text;
    int first = 0;
    int last = 0;

    bool empty() const { return text.empty(); }

    void moveTo(int line) {
        if (text.empty()) {
            first = last = line;
        } else if (line > last) {
            text.append(static_cast<std::size_t>(line - last), '\n');
            last = line;
        } else {
            text += ' ';
        }
    }

    Frag& add(std::string_view t, int line) {
        moveTo(line);
        text += t;
        for (char c : t) {
            if (c == '\n') ++last;
        }
        return *this;
    }

    Frag& add(const Frag& f) {
        if (f.empty()) return *this;
        moveTo(f.first);
        text += f.text;
        last += f.last - f.first;
        return *this;
    }
};

// Keywords of the machine's dialect that Luau leaves free as names.
bool frontMachineOnlyKeyword(const std::string& n) {
    return n == "goto";
}

bool frontIsKeyword(const std::string& n) {
    static const char* const kKeywords[] = {"and",   "break", "do",     "else", "elseif",
                                            "end",   "false", "for",    "function", "if",
                                            "in",    "local", "nil",    "not",  "or",
                                            "repeat", "return", "then", "true", "until",
                                            "while"};
    for (const char* k : kKeywords) {
        if (n == k) return true;
    }
    return false;
}

// A name as a variable of the machine's dialect.
std::string frontVariable(const std::string& n) {
    return frontMachineOnlyKeyword(n) ? "__kavo_" + n : n;
}

struct Suffixed {
    Frag full;
    // For an indexed target: everything before the last index and its key.
    Frag base;
    Frag key;
    enum class Kind { name, index, call, other } kind = Kind::other;
};

struct FrontFunctionScope {
    bool vararg = false;
};

// Outside text nests as deep as it likes; the parser's own stack does not.
constexpr int kFrontMaxDepth = 200;

struct FrontLoop {
    int id = 0;
    bool continued = false;
};

class FrontParser {
public:
    FrontParser(std::vector<Token> tokens, int* counter)
        : t_(std::move(tokens)), counter_(counter) {}

    Frag chunk() {
        functions_.push_back({true});
        Frag f = block();
        if (peek().kind != Tk::eof) fail("'" + peek().text + "' unexpected here");
        return f;
    }

    Frag expressionOnly() {
        functions_.push_back({true});
        Frag f = expr();
        if (peek().kind != Tk::eof) fail("malformed interpolation expression");
        return f;
    }

private:
    const Token& peek(std::size_t k = 0) const {
        return t_[std::min(p_ + k, t_.size() - 1)];
    }
    bool isOp(const char* op, std::size_t k = 0) const {
        return peek(k).kind == Tk::op && peek(k).text == op;
    }
    bool isWord(const char* w, std::size_t k = 0) const {
        return peek(k).kind == Tk::name && peek(k).text == w;
    }
    Token take() {
        Token t = peek();
        if (p_ < t_.size() - 1) ++p_;
        return t;
    }
    [[noreturn]] void fail(const std::string& m) const { throw FrontSyntaxError(peek().line, m); }
    Token expectOp(const char* op) {
        if (!isOp(op)) fail(std::string("expected '") + op + "' near '" + peek().text + "'");
        return take();
    }
    Token expectWord(const char* w) {
        if (!isWord(w)) fail(std::string("expected '") + w + "' near '" + peek().text + "'");
        return take();
    }
    Token expectName() {
        if (peek().kind != Tk::name || frontIsKeyword(peek().text)) {
            fail("expected a name near '" + peek().text + "'");
        }
        return take();
    }

    bool blockEnds() const {
        const Token& t = peek();
        return t.kind == Tk::eof ||
               (t.kind == Tk::name && (t.text == "end" || t.text == "else" ||
                                       t.text == "elseif" || t.text == "until"));
    }

    // ---- types (parsed, then dropped) ----

    void skipBalanced() {
        int depth = 0;
        do {
            const Token& t = peek();
            if (t.kind == Tk::eof) fail("unfinished type");
            if (t.kind == Tk::op) {
                if (t.text == "(" || t.text == "[" || t.text == "{" || t.text == "<") ++depth;
                if (t.text == ")" || t.text == "]" || t.text == "}" || t.text == ">") --depth;
            }
            take();
        } while (depth > 0);
    }

    void simpleType() {
        const DepthGuard guard(*this);
        const Token& t = peek();
        if (t.kind == Tk::string) {
            take();
        } else if (t.kind == Tk::name && t.text == "typeof") {
            take();
            if (!isOp("(")) fail("expected '(' after typeof");
            skipBalanced();
        } else if (isOp("{")) {
            skipBalanced();
        } else if (isOp("(")) {
            skipBalanced();
            if (isOp("->")) {
                take();
                type();
            }
        } else if (isOp("<")) {
            skipBalanced();
            if (!isOp("(")) fail("expected '(' in function type");
            skipBalanced();
            expectOp("->");
            type();
        } else if (isOp("...")) {
            take();
            type();
        } else if (t.kind == Tk::name) {
            take();
            while (isOp(".")) {
                take();
                expectName();
            }
            if (isOp("<")) skipBalanced();
            if (isOp("...")) take();
        } else {
            fail("expected a type near '" + t.text + "'");
        }
        while (isOp("?")) take();
    }

    void type() {
        if (isOp("|") || isOp("&")) take();
        simpleType();
        while (isOp("|") || isOp("&")) {
            take();
            simpleType();
        }
    }

    void optionalAnnotation() {
        if (isOp(":")) {
            take();
            type();
        }
    }

    void skipAttributes() {
        while (isOp("@")) {
            take();
            if (isOp("[")) {
                skipBalanced();
            } else {
                expectName();
            }
        }
    }

    // ---- expressions ----

    Frag name(const Token& t) {
        Frag f;
        f.add(frontVariable(t.text), t.line);
        return f;
    }

    Frag primary(Suffixed& s) {
        if (isOp("(")) {
            const Token open = take();
            Frag inner = expr();
            const Token close = expectOp(")");
            Frag f;
            f.add("(", open.line).add(inner).add(")", close.line);
            s.kind = Suffixed::Kind::other;
            return f;
        }
        const Token n = expectName();
        s.kind = Suffixed::Kind::name;
        return name(n);
    }

    Frag args() {
        Frag f;
        if (peek().kind == Tk::string) {
            const Token t = take();
            f.add(t.text, t.line);
            return f;
        }
        if (isOp("{")) return table();
        const Token open = expectOp("(");
        f.add("(", open.line);
        if (!isOp(")")) f.add(exprList());
        const Token close = expectOp(")");
        f.add(")", close.line);
        return f;
    }

    static Frag quotedKey(const Token& t) {
        Frag f;
        f.add("\"" + t.text + "\"", t.line);
        return f;
    }

    Suffixed suffixed() {
        Suffixed s;
        s.full = primary(s);
        for (;;) {
            if (isOp(".")) {
                const Token dot = take();
                const Token n = expectName();
                s.base = s.full;
                s.key = quotedKey(n);
                if (frontMachineOnlyKeyword(n.text)) {
                    s.full.add("[", dot.line).add(s.key).add("]", n.line);
                } else {
                    s.full.add(".", dot.line).add(n.text, n.line);
                }
                s.kind = Suffixed::Kind::index;
            } else if (isOp("[")) {
                const Token open = take();
                Frag k = expr();
                const Token close = expectOp("]");
                s.base = s.full;
                s.key = k;
                s.full.add("[", open.line).add(k).add("]", close.line);
                s.kind = Suffixed::Kind::index;
            } else if (isOp(":")) {
                const Token colon = take();
                const Token n = expectName();
                s.full.add(":", colon.line).add(n.text, n.line).add(args());
                s.kind = Suffixed::Kind::call;
            } else if (isOp("(") || isOp("{") || peek().kind == Tk::string) {
                // A call's "(" on a new line would be ambiguous in the machine's
                // dialect; Luau reads it as a call too.
                s.full.add(args());
                s.kind = Suffixed::Kind::call;
            } else {
                return s;
            }
        }
    }

    Frag table() {
        Frag f;
        const Token open = expectOp("{");
        f.add("{", open.line);
        while (!isOp("}")) {
            if (isOp("[")) {
                const Token o = take();
                Frag k = expr();
                const Token c = expectOp("]");
                const Token eq = expectOp("=");
                f.add("[", o.line).add(k).add("]", c.line).add("=", eq.line).add(expr());
            } else if (peek().kind == Tk::name && !frontIsKeyword(peek().text) && isOp("=", 1)) {
                const Token n = take();
                const Token eq = take();
                if (frontMachineOnlyKeyword(n.text)) {
                    f.add("[", n.line).add(quotedKey(n)).add("]", n.line);
                } else {
                    f.add(n.text, n.line);
                }
                f.add("=", eq.line).add(expr());
            } else {
                f.add(expr());
            }
            if (isOp(",") || isOp(";")) {
                const Token sep = take();
                f.add(sep.text, sep.line);
            } else {
                break;
            }
        }
        const Token close = expectOp("}");
        f.add("}", close.line);
        return f;
    }

    // if c then a elseif c2 then b else d: a call of a function made here, so
    // each branch is evaluated only when chosen and yields one value.
    Frag ifExpression(const Token& start) {
        const bool vararg = functions_.back().vararg;
        Frag f;
        f.add(vararg ? "(function(...) if" : "(function() if", start.line);
        f.add(expr());
        f.add("then return (", expectWord("then").line).add(expr()).add(")", peek().line);
        while (isWord("elseif")) {
            const Token e = take();
            f.add("elseif", e.line).add(expr());
            f.add("then return (", expectWord("then").line).add(expr()).add(")", peek().line);
        }
        const Token e = expectWord("else");
        f.add("else return (", e.line).add(expr());
        f.add(vararg ? ") end end)(...)" : ") end end)()", f.last);
        return f;
    }

    Frag interpolation(const Token& t) {
        Frag f;
        f.add("(", t.line);
        bool first = true;
        auto join = [&](const Frag& piece) {
            if (!first) f.add("..", piece.first);
            f.add(piece);
            first = false;
        };
        for (std::size_t i = 0; i < t.literals.size(); ++i) {
            std::string lit;
            const std::string& raw = t.literals[i];
            for (std::size_t k = 0; k < raw.size(); ++k) {
                if (raw[k] == '\\' && k + 1 < raw.size() && (raw[k + 1] == '`' || raw[k + 1] == '{' ||
                                                             raw[k + 1] == '}')) {
                    lit += raw[++k];
                } else if (raw[k] == '\\' && k + 1 < raw.size()) {
                    lit += raw[k];
                    lit += raw[++k];
                } else if (raw[k] == '"') {
                    lit += "\\\"";
                } else {
                    lit += raw[k];
                }
            }
            if (!lit.empty() || t.literals.size() == 1) {
                Frag l;
                l.add("\"" + lit + "\"", t.line);
                join(l);
            }
            if (i < t.exprs.size()) {
                FrontLexer lexer(t.exprs[i], t.exprLines[i]);
                FrontParser inner(lexer.run(), counter_);
                Frag e;
                e.add("__kavo.str(", t.exprLines[i]).add(inner.expressionOnly()).add(")", t.line);
                join(e);
            }
        }
        f.add(")", t.line);
        return f;
    }

    Frag simple() {
        const Token& t = peek();
        Frag f;
        if (t.kind == Tk::number || t.kind == Tk::string) {
            const Token v = take();
            f.add(v.text, v.line);
        } else if (t.kind == Tk::interp) {
            const Token v = take();
            f = interpolation(v);
        } else if (isOp("...")) {
            if (!functions_.back().vararg) fail("cannot use '...' outside a vararg function");
            f.add("...", take().line);
        } else if (isOp("{")) {
            f = table();
        } else if (isWord("nil") || isWord("true") || isWord("false")) {
            const Token v = take();
            f.add(v.text, v.line);
        } else if (isWord("function")) {
            const Token fn = take();
            f.add("function", fn.line).add(body(false));
        } else if (isWord("if")) {
            const Token start = take();
            f = ifExpression(start);
        } else {
            f = suffixed().full;
        }
        // A cast leaves the value as it is.
        while (isOp("::")) {
            take();
            type();
        }
        return f;
    }

    static int binaryPriority(const Token& t, int& right) {
        struct P {
            const char* op;
            int left;
            int right;
        };
        static const P kPriorities[] = {
            {"or", 1, 1},  {"and", 2, 2}, {"<", 3, 3},   {">", 3, 3},   {"<=", 3, 3},
            {">=", 3, 3},  {"~=", 3, 3},  {"==", 3, 3},  {"..", 5, 4},  {"+", 6, 6},
            {"-", 6, 6},   {"*", 7, 7},   {"/", 7, 7},   {"//", 7, 7},  {"%", 7, 7},
            {"^", 10, 9}};
        if (t.kind != Tk::op && t.kind != Tk::name) return 0;
        for (const P& p : kPriorities) {
            if (t.text == p.op) {
                right = p.right;
                return p.left;
            }
        }
        return 0;
    }

    static constexpr int kUnaryPriority = 8;

    struct DepthGuard {
        explicit DepthGuard(FrontParser& p) : parser(p) {
            if (++parser.depth_ > kFrontMaxDepth) parser.fail("chunk has too many nested levels");
        }
        ~DepthGuard() { --parser.depth_; }
        FrontParser& parser;
    };

    Frag expr(int limit = 0) {
        const DepthGuard guard(*this);
        Frag left;
        if (isWord("not") || isOp("-") || isOp("#")) {
            const Token op = take();
            left.add(op.text, op.line).add(expr(kUnaryPriority));
        } else {
            left = simple();
        }
        for (;;) {
            int right = 0;
            const int priority = binaryPriority(peek(), right);
            if (priority <= limit) return left;
            const Token op = take();
            Frag rhs = expr(right);
            if (op.text == "//") {
                Frag f;
                f.add("__kavo.idiv(", left.first).add(left).add(",", op.line).add(rhs).add(")",
                                                                                         rhs.last);
                left = f;
            } else {
                left.add(op.text, op.line).add(rhs);
            }
        }
    }

    Frag exprList() {
        Frag f = expr();
        while (isOp(",")) {
            f.add(",", take().line).add(expr());
        }
        return f;
    }

    // ---- functions ----

    // From the parameter list to "end"; generics and annotations dropped.
    Frag body(bool method) {
        if (isOp("<")) skipBalanced();
        Frag f;
        const Token open = expectOp("(");
        f.add("(", open.line);
        bool vararg = false;
        if (method) f.add(isOp(")") ? "self" : "self,", open.line);
        while (!isOp(")")) {
            if (isOp("...")) {
                f.add("...", take().line);
                vararg = true;
                optionalAnnotation();
                break;
            }
            const Token n = expectName();
            f.add(frontVariable(n.text), n.line);
            optionalAnnotation();
            if (!isOp(",")) break;
            f.add(",", take().line);
        }
        f.add(")", expectOp(")").line);
        optionalAnnotation();
        functions_.push_back({vararg});
        std::vector<FrontLoop> outerLoops;
        outerLoops.swap(loops_);
        f.add(block());
        loops_.swap(outerLoops);
        functions_.pop_back();
        f.add("end", expectWord("end").line);
        return f;
    }

    // ---- statements ----

    Frag loopBody(int openLine) {
        loops_.push_back({++*counter_, false});
        Frag inner = block();
        const FrontLoop loop = loops_.back();
        loops_.pop_back();
        if (!loop.continued) return inner;
        Frag f;
        f.add("do", openLine).add(inner);
        f.add("end ::__kavo_continue_" + std::to_string(loop.id) + "::", peek().line);
        return f;
    }

    Frag ifStatement(const Token& start) {
        Frag f;
        f.add("if", start.line).add(expr()).add("then", expectWord("then").line).add(block());
        while (isWord("elseif")) {
            f.add("elseif", take().line).add(expr()).add("then", expectWord("then").line);
            f.add(block());
        }
        if (isWord("else")) f.add("else", take().line).add(block());
        f.add("end", expectWord("end").line);
        return f;
    }

    Frag forStatement(const Token& start) {
        Frag f;
        f.add("for", start.line);
        const Token first = expectName();
        f.add(frontVariable(first.text), first.line);
        optionalAnnotation();
        if (isOp("=")) {
            f.add("=", take().line).add(expr()).add(",", expectOp(",").line).add(expr());
            if (isOp(",")) f.add(",", take().line).add(expr());
        } else {
            while (isOp(",")) {
                f.add(",", take().line);
                const Token n = expectName();
                f.add(frontVariable(n.text), n.line);
                optionalAnnotation();
            }
            const Token in = expectWord("in");
            // Generalized iteration: tables, __iter and plain iterator triples.
            f.add("in __kavo.iter(", in.line).add(exprList()).add(")", peek().line);
        }
        const Token d = expectWord("do");
        f.add("do", d.line).add(loopBody(d.line)).add("end", expectWord("end").line);
        return f;
    }

    Frag localStatement(const Token& start) {
        Frag f;
        skipAttributes();
        if (isWord("function")) {
            const Token fn = take();
            const Token n = expectName();
            f.add("local function", start.line).add(frontVariable(n.text), n.line);
            (void)fn;
            f.add(body(false));
            return f;
        }
        f.add("local", start.line);
        for (;;) {
            const Token n = expectName();
            f.add(frontVariable(n.text), n.line);
            optionalAnnotation();
            if (!isOp(",")) break;
            f.add(",", take().line);
        }
        if (isOp("=")) f.add("=", take().line).add(exprList());
        return f;
    }

    Frag functionStatement(const Token& start) {
        Frag f;
        f.add("function", start.line);
        const Token n = expectName();
        f.add(frontVariable(n.text), n.line);
        bool method = false;
        while (isOp(".") || isOp(":")) {
            const Token sep = take();
            const Token part = expectName();
            if (sep.text == ":") {
                // a.b:c becomes a.b.c with an explicit self.
                f.add(".", sep.line).add(part.text, part.line);
                method = true;
                break;
            }
            f.add(".", sep.line).add(part.text, part.line);
        }
        f.add(body(method));
        return f;
    }

    static const char* compoundOperator(const std::string& op) {
        static const char* const kCompound[][2] = {{"+=", "+"},   {"-=", "-"}, {"*=", "*"},
                                                   {"/=", "/"},   {"%=", "%"}, {"^=", "^"},
                                                   {"..=", ".."}, {"//=", "//"}};
        for (const auto& c : kCompound) {
            if (op == c[0]) return c[1];
        }
        return nullptr;
    }

    static Frag combine(const Frag& target, const char* op, const Frag& value, int line) {
        Frag f;
        if (std::string_view(op) == "//") {
            f.add("__kavo.idiv(", line).add(target).add(",", line).add(value).add(")", value.last);
        } else {
            f.add(target).add(op, line).add("(", line).add(value).add(")", value.last);
        }
        return f;
    }

    Frag compound(const Suffixed& target, const Token& opToken, const char* op) {
        Frag value = expr();
        const int line = opToken.line;
        Frag f;
        if (target.kind == Suffixed::Kind::name) {
            f.add(target.full).add("=", line).add(combine(target.full, op, value, line));
            return f;
        }
        if (target.kind != Suffixed::Kind::index) fail("compound assignment to a non-variable");
        // The target's object and key are evaluated once.
        Frag slot;
        slot.add("__kavo_t[__kavo_k]", line);
        f.add("do local __kavo_t, __kavo_k =", target.base.empty() ? line : target.base.first);
        f.add(target.base).add(",", line).add(target.key).add(";", line);
        f.add(slot).add("=", line).add(combine(slot, op, value, line)).add("end", value.last);
        return f;
    }

    Frag expressionStatement() {
        Suffixed first = suffixed();
        if (const char* op = isOpToken() ? compoundOperator(peek().text) : nullptr) {
            const Token opToken = take();
            return compound(first, opToken, op);
        }
        if (isOp("=") || isOp(",")) {
            Frag f = first.full;
            if (first.kind == Suffixed::Kind::call || first.kind == Suffixed::Kind::other) {
                fail("syntax error: cannot assign to this expression");
            }
            while (isOp(",")) {
                f.add(",", take().line);
                Suffixed next = suffixed();
                if (next.kind == Suffixed::Kind::call || next.kind == Suffixed::Kind::other) {
                    fail("syntax error: cannot assign to this expression");
                }
                f.add(next.full);
            }
            f.add("=", expectOp("=").line).add(exprList());
            return f;
        }
        if (first.kind != Suffixed::Kind::call) fail("syntax error near '" + peek().text + "'");
        return first.full;
    }

    bool isOpToken() const { return peek().kind == Tk::op; }

    // A declaration or type alias: parsed and dropped.
    void typeStatement() {
        if (isWord("function")) {
            take();
            expectName();
            functions_.push_back({true});
            body(false);
            functions_.pop_back();
            return;
        }
        expectName();
        if (isOp("<")) skipBalanced();
        expectOp("=");
        type();
    }

    void declareStatement() {
        if (isWord("function")) {
            take();
            expectName();
            if (isOp("<")) skipBalanced();
            if (!isOp("(")) fail("expected '(' in declaration");
            skipBalanced();
            optionalAnnotation();
            return;
        }
        if (isWord("class") || isWord("extern")) {
            while (!isWord("end")) {
                if (peek().kind == Tk::eof) fail("unfinished declaration");
                take();
            }
            take();
            return;
        }
        expectName();
        expectOp(":");
        type();
    }

    bool startsContextual(const char* word) const {
        return isWord(word) && peek(1).kind == Tk::name && !frontIsKeyword(peek(1).text);
    }

    Frag statement() {
        const DepthGuard guard(*this);
        skipAttributes();
        const Token& t = peek();
        Frag f;
        if (isOp(";")) {
            take();
            return f;
        }
        if (t.kind == Tk::name) {
            const std::string w = t.text;
            if (w == "if") return ifStatement(take());
            if (w == "while") {
                const Token s = take();
                f.add("while", s.line).add(expr());
                const Token d = expectWord("do");
                f.add("do", d.line).add(loopBody(d.line)).add("end", expectWord("end").line);
                return f;
            }
            if (w == "do") {
                const Token s = take();
                f.add("do", s.line).add(block()).add("end", expectWord("end").line);
                return f;
            }
            if (w == "for") return forStatement(take());
            if (w == "repeat") {
                const Token s = take();
                loops_.push_back({++*counter_, false});
                Frag inner = block();
                const FrontLoop loop = loops_.back();
                loops_.pop_back();
                if (loop.continued) {
                    fail("'continue' inside 'repeat' is not supported by this machine");
                }
                f.add("repeat", s.line).add(inner).add("until", expectWord("until").line);
                f.add(expr());
                return f;
            }
            if (w == "function") return functionStatement(take());
            if (w == "local") return localStatement(take());
            if (w == "return") {
                const Token s = take();
                f.add("return", s.line);
                if (!blockEnds() && !isOp(";")) f.add(exprList());
                if (isOp(";")) take();
                if (!blockEnds()) fail("'return' must be the last statement of its block");
                return f;
            }
            if (w == "break") {
                f.add("break", take().line);
                return f;
            }
            if (w == "continue" && !isOp("(", 1) && !isOp("=", 1) && !isOp(".", 1) &&
                !isOp("[", 1) && !isOp(":", 1) && !isOp(",", 1) && !isOp("{", 1) &&
                peek(1).kind != Tk::string && !compoundOperator(peek(1).text)) {
                const Token s = take();
                if (loops_.empty()) fail("'continue' outside a loop");
                loops_.back().continued = true;
                f.add("goto __kavo_continue_" + std::to_string(loops_.back().id), s.line);
                return f;
            }
            if (startsContextual("type") || (isWord("type") && isWord("function", 1))) {
                take();
                typeStatement();
                return f;
            }
            if (isWord("export") && isWord("type", 1)) {
                take();
                take();
                typeStatement();
                return f;
            }
            if (startsContextual("declare") ||
                (isWord("declare") && (isWord("function", 1) || isWord("class", 1)))) {
                take();
                declareStatement();
                return f;
            }
        }
        return expressionStatement();
    }

    Frag block() {
        Frag f;
        while (!blockEnds()) {
            const bool isReturn = isWord("return");
            Frag s = statement();
            if (!s.empty()) f.add(s).add(";", s.last);
            if (isReturn) break;
        }
        return f;
    }

    std::vector<Token> t_;
    std::size_t p_ = 0;
    int* counter_;
    std::vector<FrontFunctionScope> functions_;
    std::vector<FrontLoop> loops_;
    int depth_ = 0;
};

}  // namespace

Translation translateLuau(std::string_view source) {
    Translation out;
    try {
        FrontLexer lexer(source, 1);
        int counter = 0;
        FrontParser parser(lexer.run(), &counter);
        Frag body = parser.chunk();
        Frag chunk;
        chunk.add("local __kavo = __KAVO_RT;", 1).add(body);
        out.chunk = std::move(chunk.text);
        out.ok = true;
    } catch (const FrontSyntaxError& e) {
        out.errorLine = e.line;
        out.error = e.what();
    }
    return out;
}

}  // namespace kavo::script
