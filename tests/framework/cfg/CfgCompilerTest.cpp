#include "framework/cfg/CfgCompiler.h"

#include "tests/framework/cfg/CfgTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace Sorvan;

namespace {

const char kRepresentativeScript[] = "property int level;\n"
                                     "var float scale = 1.5, other;\n"
                                     "function (int) twice(int n) {\n"
                                     "    return n * 2;\n"
                                     "}\n"
                                     "function noop { }\n"
                                     "if (level > 2 && !false) {\n"
                                     "    var string s = \"x\" + level;\n"
                                     "    log(s);\n"
                                     "} else\n"
                                     "    level = call twice(level);\n"
                                     "scale++;\n"
                                     "--level;\n"
                                     "other = cast<float>(level) / scale;\n"
                                     "log('A' | 0x10 << 1 || \"\");\n"
                                     "call noop();\n"
                                     "return;\n";

const char kRepresentativeListing[] = "0:\tLoad Const Float \"1.500000\"\r\n"
                                      "3:\tStore Var \"scale\" [0:1]\r\n"
                                      "6:\tPop\r\n"
                                      "7:\tJmp @25\r\n"
                                      "9:\tStore Var \"n\" [1:0]\r\n"
                                      "12:\tPop\r\n"
                                      "13:\tLoad Var \"n\" [1:0]\r\n"
                                      "16:\tLoad Const Int \"2\"\r\n"
                                      "19:\tMul\r\n"
                                      "20:\tRet\r\n"
                                      "21:\tLoad Const Bool \"false\"\r\n"
                                      "24:\tRet\r\n"
                                      "25:\tJmp @32\r\n"
                                      "27:\tNop\r\n"
                                      "28:\tLoad Const Bool \"false\"\r\n"
                                      "31:\tRet\r\n"
                                      "32:\tLoad Property \"level\" [0:0]\r\n"
                                      "35:\tLoad Const Int \"2\"\r\n"
                                      "38:\tCmpGT\r\n"
                                      "39:\tCopy\r\n"
                                      "40:\tJf @47\r\n"
                                      "42:\tPop\r\n"
                                      "43:\tLoad Const Bool \"false\"\r\n"
                                      "46:\tLNot\r\n"
                                      "47:\tJf @66\r\n"
                                      "49:\tLoad Const String \"x\"\r\n"
                                      "52:\tLoad Property \"level\" [0:0]\r\n"
                                      "55:\tAdd\r\n"
                                      "56:\tStore Var \"s\" [3:0]\r\n"
                                      "59:\tPop\r\n"
                                      "60:\tLoad Var \"s\" [3:0]\r\n"
                                      "63:\tLog\r\n"
                                      "64:\tJmp @75\r\n"
                                      "66:\tLoad Property \"level\" [0:0]\r\n"
                                      "69:\tCall @9\r\n"
                                      "71:\tStore Property \"level\" [0:0]\r\n"
                                      "74:\tPop\r\n"
                                      "75:\tLoad Var \"scale\" [0:1]\r\n"
                                      "78:\tLoad Var \"scale\" [0:1]\r\n"
                                      "81:\tInc\r\n"
                                      "82:\tStore Var \"scale\" [0:1]\r\n"
                                      "85:\tPop\r\n"
                                      "86:\tPop\r\n"
                                      "87:\tLoad Property \"level\" [0:0]\r\n"
                                      "90:\tDec\r\n"
                                      "91:\tStore Property \"level\" [0:0]\r\n"
                                      "94:\tPop\r\n"
                                      "95:\tLoad Property \"level\" [0:0]\r\n"
                                      "98:\tCastFloat\r\n"
                                      "99:\tLoad Var \"scale\" [0:1]\r\n"
                                      "102:\tDiv\r\n"
                                      "103:\tStore Var \"other\" [0:3]\r\n"
                                      "106:\tPop\r\n"
                                      "107:\tLoad Const Int \"65\"\r\n"
                                      "110:\tLoad Const Int \"16\"\r\n"
                                      "113:\tLoad Const Int \"1\"\r\n"
                                      "116:\tShl\r\n"
                                      "117:\tBOr\r\n"
                                      "118:\tCopy\r\n"
                                      "119:\tJt @125\r\n"
                                      "121:\tPop\r\n"
                                      "122:\tLoad Const String \"\"\r\n"
                                      "125:\tLog\r\n"
                                      "126:\tCall @27\r\n"
                                      "128:\tPop\r\n"
                                      "129:\tLoad Const Bool \"false\"\r\n"
                                      "132:\tRet\r\n";

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(CfgCompiler, GoldenListing) {
    CfgTest::Engine engine;
    auto m = engine.Compile(kRepresentativeScript);
    ASSERT_TRUE(m) << engine.error;
    {
        Sorvan::Testing::ScratchFolder dir;
        std::string file = dir / "sub/code.txt";
        ASSERT_TRUE(m->MachineDumpCode(file));
        EXPECT_FALSE(m->MachineDumpCode("/proc/no/such/folder/code.txt"));
        EXPECT_EQ(ReadAll(file), kRepresentativeListing);
    }

    engine.host.mInts["level"] = 5;
    engine.debug.text.clear();
    EXPECT_TRUE(m->MachineCallFunction(nullptr, nullptr));
    EXPECT_EQ(engine.debug.text, "CFGLOG: x5\nCFGLOG: 97\n");
    EXPECT_EQ(engine.host.mInts.at("level"), 4);
    engine.host.mInts["level"] = 1;
    engine.debug.text.clear();
    EXPECT_TRUE(m->MachineCallFunction(nullptr, nullptr));
    EXPECT_EQ(engine.debug.text, "CFGLOG: 97\n");
    EXPECT_EQ(engine.host.mInts.at("level"), 1);
}

TEST(CfgCompiler, EmptyFunctionAndPlainAssignment) {
    CfgTest::Engine engine;
    auto m = engine.Compile("function f(int a, bool b) {}\nvar int x;\nx = 3;");
    ASSERT_TRUE(m) << engine.error;
    EXPECT_EQ(m->DumpCode(), "0:\tJmp @15\r\n"
                             "2:\tStore Var \"b\" [1:1]\r\n"
                             "5:\tPop\r\n"
                             "6:\tStore Var \"a\" [1:0]\r\n"
                             "9:\tPop\r\n"
                             "10:\tNop\r\n"
                             "11:\tLoad Const Bool \"false\"\r\n"
                             "14:\tRet\r\n"
                             "15:\tLoad Const Int \"3\"\r\n"
                             "18:\tStore Var \"x\" [0:0]\r\n"
                             "21:\tPop\r\n");
}

TEST(CfgCompiler, EveryLiteralIsItsOwnConstant) {
    CfgTest::Engine engine;
    auto m = engine.Compile("log(7); log(7); { log(7); }");
    ASSERT_TRUE(m) << engine.error;
    ASSERT_EQ(m->mScopes.size(), 2u);
    ASSERT_EQ(m->mScopes[0]->mSymbols.size(), 2u);
    EXPECT_EQ(m->mScopes[0]->mSymbols[0]->mName, "$T1");
    EXPECT_EQ(m->mScopes[0]->mSymbols[1]->mName, "$T2");
    EXPECT_EQ(m->mScopes[1]->mSymbols[0]->mName, "$T1");
    EXPECT_TRUE(m->mScopes[0]->mNames.empty());
}

struct ErrorCase {
    const char* script;
    const char* error;
};

TEST(CfgCompiler, ErrorTexts) {
    const ErrorCase cases[] = {
        {"var int x;\n\n    y = 1;", "test.cfg(3) : semantic error(5) : \"y\" : Unrecognized symbol"},
        {"var int a; { var int a; }", "test.cfg(1) : semantic error(22) : \"a\" : Duplicate symbol"},
        {"function f(int a) { var int a; }", "test.cfg(1) : semantic error(29) : \"a\" : Duplicate symbol"},
        {"function f {}\nfunction f {}", "test.cfg(2) : semantic error(10) : \"f\" : Duplicate function"},
        {"call g();\nfunction g {}", "test.cfg(1) : semantic error(6) : \"g\" : Unrecognized function"},
        {"function f(int a) {}\ncall f();",
         "test.cfg(2) : semantic error(6) : \"f\" : Found 0 call arguments, expected 1"},
        {"function f {}\ncall f(1, 2);",
         "test.cfg(2) : semantic error(6) : \"f\" : Found 2 call arguments, expected 0"},
        {"var string s; s++;", "test.cfg(1) : semantic error(15) : operator '++' and '--' can only be used "
                               "with int and float types"},
        {"\"a\"--;", "test.cfg(1) : semantic error(1) : operator '++' and '--' can only be used with int and "
                     "float types"},
        {"++1;", "test.cfg(1) : semantic error(3) : operator '++' and '--' cannot be used with read-only "
                 "expressions"},
        {"var bool b; -b;",
         "test.cfg(1) : semantic error(14) : operator '-' can only be used with int and float types"},
        {"~1.5;", "test.cfg(1) : semantic error(2) : operator '~' can only be used with int types"},
        {"!1.5;", "test.cfg(1) : semantic error(2) : operator '!' can only be used with int and bool types"},
        {"true + false;", "test.cfg(1) : semantic error(1) : operators '+' can only be used with int, float, "
                          "and string types"},
        {"\"a\" * 2;", "test.cfg(1) : semantic error(1) : operators '*', '/', '%', and '-' can only be used "
                       "with int and float types"},
        {"true - false;", "test.cfg(1) : semantic error(1) : operators '*', '/', '%', and '-' can only be "
                          "used with int and float types"},
        {"1.5 << 1;", "test.cfg(1) : semantic error(1) : operators '<<', '>>', '&', '^', and '|' can only be "
                      "used with int types"},
        {"\"a\" < \"b\";", "test.cfg(1) : semantic error(1) : operators '<', '>', <=', and '>=' can only be "
                           "used with int and float "
                           "types"},
        {"true = 1;", "test.cfg(1) : semantic error(1) : operator '=' cannot be used with read-only "
                      "expressions on the left side"},
        {"return 1;", "test.cfg(1) : semantic error(8) : Return expression not expected for this function"},
        {"function f { if (1) return 2; }",
         "test.cfg(1) : semantic error(28) : Return expression not expected for this function"},
        {"function (int) f { return; }",
         "test.cfg(1) : semantic error(16) : Return expression expected for this function"},
        {"log(True);", "test.cfg(1) : semantic error(5) : \"True\" : Unrecognized symbol"},
        {"var int;", "test.cfg(1) : syntax error(8) : Found \";\""},
        {"var int x = 1", "test.cfg(1) : syntax error(13) : Found \"(eoi)\""},
        {"function f() {}", "test.cfg(1) : syntax error(12) : Found \")\""},
        {"log(1);\n  /* never\nclosed",
         "test.cfg(2) : syntax error(3) : Found block comment without terminating \"*/\""},
        {"log(1\xff);", "test.cfg(1) : syntax error(5) : Found \"(eoi)\""},
        {"\tx = 1;", "test.cfg(1) : semantic error(5) : \"x\" : Unrecognized symbol"},
    };
    CfgTest::Engine engine;
    for (const ErrorCase& c : cases) {
        EXPECT_FALSE(engine.Compile(c.script)) << c.script;
        EXPECT_EQ(engine.error, c.error) << c.script;
    }
}

TEST(CfgCompiler, AcceptsWhatTheLanguageDoesNotCheck) {
    CfgTest::Engine engine;
    const char* scripts[] = {
        "var int x = \"a\"; x = 2.5;",
        "function (int) f { return \"text\"; }",
        "function f(int a) {} call f(\"s\");",
        "if (\"yes\") log(1);",
        "var bool b = 1 == \"1\";",
        "{ var int a; } { var int a; }",
        "function f { function g { } } call g();",
        "/* a */ log(1); // b",
    };
    for (const char* s : scripts)
        EXPECT_TRUE(engine.Compile(s)) << s << ": " << engine.error;
}

TEST(CfgCompiler, EmptyScriptsAreRejectedWithTheParsersUnchangedError) {
    CfgTest::Engine fresh;
    EXPECT_FALSE(fresh.Compile(""));
    EXPECT_EQ(fresh.error, "test.cfg(0) : syntax error(0) : ");
    EXPECT_FALSE(fresh.Compile("// only\n/* comments */\n"));
    EXPECT_EQ(fresh.error, "test.cfg(0) : syntax error(0) : ");
    EXPECT_FALSE(fresh.Compile("x y"));
    EXPECT_FALSE(fresh.Compile("  "));
    EXPECT_EQ(fresh.error, "test.cfg(1) : syntax error(3) : Found \"y\"");
}

TEST(CfgCompiler, FilesAreReadThroughTheHost) {
    CfgTest::Engine engine;
    std::string error = "stale";
    EXPECT_EQ(engine.compiler->CompilerCreateMachineFromFile("/nonexistent/compat.cfg", error), nullptr);
    EXPECT_EQ(error, "");

    Sorvan::Testing::ScratchFolder scratch;
    std::filesystem::path file = scratch / "script.cfg";
    {
        std::ofstream out(file, std::ios::binary);
        out << "var int x = 2;\r\nlog(x * x);\r\n";
    }
    ICfgMachine* first = engine.compiler->CompilerCreateMachineFromFile(file.string(), error);
    ICfgMachine* second = engine.compiler->CompilerCreateMachineFromFile(file.string(), error);
    ASSERT_NE(first, nullptr) << error;
    ASSERT_NE(second, nullptr) << error;
    EXPECT_NE(first, second);
    first->MachineCallFunction(nullptr, nullptr);
    delete first;
    second->MachineCallFunction(nullptr, nullptr);
    delete second;
    EXPECT_EQ(engine.debug.text, "CFGLOG: 4\nCFGLOG: 4\n");
    {
        std::ofstream out(file, std::ios::binary);
        out << "var int x = 2;\nlog(x * y);\n";
    }
    EXPECT_EQ(engine.compiler->CompilerCreateMachineFromFile(file.string(), error), nullptr);
    EXPECT_EQ(error, file.string() + "(2) : semantic error(9) : \"y\" : Unrecognized symbol");
}

TEST(CfgCompiler, LongOperatorChainsAreAnErrorNotACrash) {
    CfgTest::Engine engine;
    std::string nested = "log(" + std::string(2000, '(') + "1" + std::string(2000, ')') + ");";
    EXPECT_FALSE(engine.Compile(nested));
    EXPECT_NE(engine.error.find("syntax error"), std::string::npos) << engine.error;
    EXPECT_NE(engine.error.find("nesting too deep"), std::string::npos) << engine.error;

    std::string chain = "var int x = 0";
    for (int i = 0; i < 5000; ++i)
        chain += "+1";
    chain += ";";
    EXPECT_FALSE(engine.Compile(chain));
    EXPECT_EQ(engine.error.substr(engine.error.find(" : ", 12)), " : Expression nesting too deep");

    std::string fine = "var int x = 0";
    for (int i = 0; i < 500; ++i)
        fine += "+1";
    fine += "; log(x);";
    EXPECT_EQ(engine.Run(fine), "CFGLOG: 500\n");

    std::string statements;
    for (int i = 0; i < 20000; ++i)
        statements += "log(1);";
    EXPECT_TRUE(engine.Compile(statements)) << engine.error;
}

struct RunCase {
    const char* script;
    const char* log;
};

TEST(CfgCompiler, LanguageSemantics) {
    const RunCase cases[] = {
        {"log('A'); log('\\n'); log('\xe9'); log('ab');", "65|92|-23|97"},
        {"log(1e3); log(.5); log(5.); log(0x1f); log(0X10);", "0.000000|0.500000|5.000000|31|16"},
        {"log(\"a\\\"b\");", "a\\\"b"},
        {"var int If = 3; log(If);", "3"},
        {"# $ log(1);", "1"},
        {"log(1);\xff log(2);", "1"},
        {"{ var int a = 1; log(a); } { var int a = 2; log(a); }", "1|2"},
        {"log(!5); log(!0); log(1 && 0); log(0 || 2.5); log(1 && 2); log(0 && 1);", "0|1|0|2.500000|2|0"},
        {"var int x = 1; x = \"s\"; log(x + 1);", "s1"},
        {"function f { var int x = x + 1; log(x); } call f(); call f();", "1|2"},
        {"log(1 + 2 * 3 - 8 / 4 % 3);", "5"},
        {"log(-3 << 2 >> 1); log(~0 ^ 5 & 6 | 8);", "-6|-5"},
        {"log(1 < 2 == 2 > 1); log(2 <= 1 != 1 >= 2);", "true|false"},
        {"log(cast<int>(\"0x1F\") + cast<int>(2.9)); log(cast<string>(1.5) + \"x\");", "33|1.500000x"},
        {"log(cast<bool>(\"true\")); log(cast<float>(true));", "true|1.000000"},
        {"var int i = 1; log(i++); log(i); log(++i); log(i--); log(--i);", "1|2|3|3|1"},
        {"var float f = 0.5; f++; log(f);", "1.500000"},
        {"var int a, b; a = b = 4; log(a + b);", "8"},
        {"var int a = 1; (a = 2) = 3; log(a);", "3"},
        {"if (0) log(1); else if (1) log(2); else log(3);", "2"},
        {"if (1) if (0) log(1); else log(2);", "2"},
        {"function (int) fact(int n) { if (n <= 1) return 1; return n * call fact(n - 1); } log(call "
         "fact(5));",
         "120"},
        {"function (int) f(int n) { if (n > 0) { call f(n - 1); return n; } return n; } log(call f(3));",
         "0"},
        {"function f { } log(call f());", "false"},
        {"function (int) two(int a, int b) { return a * 10 + b; } log(call two(1, 2));", "12"},
        {"log(\"A\" == \"a\"); log(\"A\" != \"a\");", "true|false"},
        {"log(1 + 2.5); log(7 / 2); log(7.0 / 2); log(-7 % 3);", "3.500000|3|3.500000|-1"},
        {"log(1 / 0); log(5 % 0);", "0|0"},
        {"function f { log(1); return; log(2); } call f();", "1"},
        {"log(1); return; log(2);", "1"},
        {"function g { log(\"g\"); } function h { call g(); function g2 { } } call h();", "g"},
        {"var int x = 1 < 2 && 3; log(x);", "3"},
    };
    CfgTest::Engine engine;
    for (const RunCase& c : cases) {
        std::string expected;
        for (const char* p = c.log;; ++p) {
            const char* bar = std::strchr(p, '|');
            expected += "CFGLOG: " + std::string(p, bar ? size_t(bar - p) : std::strlen(p)) + "\n";
            if (!bar) break;
            p = bar;
        }
        EXPECT_EQ(engine.Run(c.script), expected) << c.script;
    }
}

} // namespace

namespace {

// Each compiler keeps its state to itself: two compiling and running at once on two threads agree
// with one alone (the threaded suites run this under ThreadSanitizer too).
TEST(CfgCompiler, TwoCompilersOnTwoThreadsShareNothing) {
    const std::string script =
        "property int out;\n"
        "function (int) fact(int n) { if (n <= 1) return 1; return n * call fact(n - 1); }\n"
        "out = call fact(6) + cast<int>(\"0x10\");\n";
    auto work = [&script](int* result) {
        for (int round = 0; round < 3; ++round) {
            Sorvan::CfgPropertyMap host;
            std::unique_ptr<Sorvan::CfgCompiler> compiler(Sorvan::CfgCompiler::Create(&host));
            std::string error;
            std::unique_ptr<Sorvan::CfgMachine> machine(static_cast<Sorvan::CfgMachine*>(
                compiler->CompilerCreateMachineFromText("threads.cfg", script, error)));
            if (!machine || !machine->MachineCallFunction(nullptr, nullptr)) {
                *result = -1;
                return;
            }
            *result = host.mInts["out"];
        }
    };
    int first = 0, second = 0;
    std::thread a(work, &first), b(work, &second);
    a.join();
    b.join();
    EXPECT_EQ(first, 736);
    EXPECT_EQ(second, 736);
}

} // namespace
