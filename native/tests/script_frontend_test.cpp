#include <gtest/gtest.h>

#include <algorithm>

#include "script/frontend.hpp"

namespace kavo::script {
namespace {

constexpr std::string_view kPrelude = "local __kavo = __KAVO_RT;";

std::string translated(std::string_view source) {
    const Translation t = translateLuau(source);
    EXPECT_TRUE(t.ok) << source << ": line " << t.errorLine << ": " << t.error;
    EXPECT_TRUE(t.chunk.starts_with(kPrelude)) << t.chunk;
    std::string body = t.chunk.substr(std::min(kPrelude.size(), t.chunk.size()));
    if (body.starts_with(' ')) body.erase(0, 1);
    return body;
}

TEST(ScriptFrontendTest, GoldenRewrites) {
    struct Case {
        const char* luau;
        const char* chunk;
    };
    const Case cases[] = {
        // types erased
        {"local x: number = 1",
         "local x = 1 ;"},
        {"local a: {string}?, b: (number) -> () = nil",
         "local a , b = nil ;"},
        {"type Point<T> = { x: T, y: T }",
         ""},
        {"export type F = <T>(T...) -> ...T",
         ""},
        {"type U = 'a' | \"b\" & typeof(x)?",
         ""},
        {"declare function f(x: number): string",
         ""},
        {"declare class Foo\n  x: number\nend\nprint(1)",
         "\n\n\nprint ( 1 ) ;"},
        {"function f<T>(a: T, ...: any): (T, number) return a end",
         "function f ( a , ... ) return a ; end ;"},
        {"local y = (x :: any).z",
         "local y = ( x ) . z ;"},
        {"function a.b:c(v: number) end",
         "function a . b . c ( self, v ) end ;"},
        {"@native function g() end",
         "function g ( ) end ;"},
        // compound assignment, target evaluated once
        {"x += 1",
         "x = x + ( 1 ) ;"},
        {"x //= 2",
         "x = __kavo.idiv( x , 2 ) ;"},
        {"s ..= 'a'",
         "s = s .. ( 'a' ) ;"},
        {"t[k()] *= 3",
         "do local __kavo_t, __kavo_k = t , k ( ) ; __kavo_t[__kavo_k] = __kavo_t[__kavo_k] * ( 3 ) end ;"},
        {"a.b.c ^= 2",
         "do local __kavo_t, __kavo_k = a . b , \"c\" ; __kavo_t[__kavo_k] = __kavo_t[__kavo_k] ^ ( 2 ) end ;"},
        // operators and literals
        {"local q = a // b + 1",
         "local q = __kavo.idiv( a , b ) + 1 ;"},
        {"local n = 0b1010 + 1_000 + 0xFF_FF",
         "local n = 10 + 1000 + 0xFFFF ;"},
        // expressions
        {"local v = if c then 1 elseif d then 2 else 3",
         "local v = (function(...) if c then return ( 1 ) elseif d then return ( 2 ) else return ( 3 ) end end)(...) ;"},
        {"local s = `a{b}c{d + 1}`",
         "local s = ( \"a\" .. __kavo.str( b ) .. \"c\" .. __kavo.str( d + 1 ) ) ;"},
        {"local s = `plain \\` and \\{`",
         "local s = ( \"plain ` and {\" ) ;"},
        // iteration and continue
        {"for k, v in t do end",
         "for k , v in __kavo.iter( t ) do end ;"},
        {"for i = 1, 3 do if i == 2 then continue end end",
         "for i = 1 , 3 do do if i == 2 then goto __kavo_continue_1 ; end ; end ::__kavo_continue_1:: end ;"},
        {"local continue = 1 continue += 1",
         "local continue = 1 ; continue = continue + ( 1 ) ;"},
        // names the machine reserves
        {"local goto = t.goto",
         "local __kavo_goto = t [ \"goto\" ] ;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(translated(c.luau), c.chunk) << c.luau;
    }
}

TEST(ScriptFrontendTest, EveryStatementKeepsItsSourceLine) {
    const std::string source =
        "local x: number = 1\n"
        "--[[ a\nlong comment ]]\n"
        "x += 2\n"
        "local s = [[two\nlines]]\n"
        "if x > 1 then\n"
        "  print(`v={x}`)\n"
        "end\n"
        "type T = {\n  a: number,\n}\n"
        "print(x // 2)\n";
    const std::string chunk = translated(source);
    auto lineOf = [&](const std::string& needle) {
        const auto at = chunk.find(needle);
        EXPECT_NE(at, std::string::npos) << needle << " in " << chunk;
        return 1 + std::count(chunk.begin(), chunk.begin() + static_cast<long>(at), '\n');
    };
    EXPECT_EQ(lineOf("local x"), 1);
    EXPECT_EQ(lineOf("x = x + ( 2 )"), 4);
    EXPECT_EQ(lineOf("local s"), 5);
    EXPECT_EQ(lineOf("if x > 1"), 7);
    EXPECT_EQ(lineOf("print ( ( \"v=\""), 8);
    EXPECT_EQ(lineOf("print ( __kavo.idiv"), 13);
}

TEST(ScriptFrontendTest, SyntaxErrorsNameTheirLine) {
    struct Case {
        std::string luau;
        int line;
    };
    const Case cases[] = {
        {"local x = = 1", 1},
        {"\n\nlocal s = \"open", 3},
        {"while true do\n  continue\n", 3},
        {"continue", 1},
        {"return 1\nprint(2)", 2},
        {"f() = 1", 1},
        {"local x: = 1", 1},
        {"\nlocal s = `a{`", 2},
        {"repeat continue until true", 1},
        {"local t = {1, 2", 1},
        {"x = 1 $", 1},
        {"\nx = " + std::string(5000, '(') + "1" + std::string(5000, ')'), 2},
        {"\n\n" + std::string(3000, '{'), 3},
    };
    for (const Case& c : cases) {
        const Translation t = translateLuau(c.luau);
        EXPECT_FALSE(t.ok) << c.luau;
        EXPECT_EQ(t.errorLine, c.line) << c.luau << ": " << t.error;
        EXPECT_FALSE(t.error.empty());
    }
}

}  // namespace
}  // namespace kavo::script
