// The statement cache against a fresh scan: every case runs its steps three times in a runtime
// with the cache off and again in a fresh runtime with it on; results, codes, the error record
// and detail after each step, and at the end every variable, array and entry of the environment
// store must be the same.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/hook_table.h"
#include "runtime/data/dictionary.h"
#include "runtime/data/record_buffer.h"
#include "runtime/expr/statement_cache.h"
#include "runtime/expr/variable_arrays.h"
#include "runtime/expr/variables.h"
#include "tests/expr/expr_fixture.h"
#include "tests/expr/stack_room.h"

namespace {

// Bytes shown so that a transcript line stays one line: printable ASCII as is, others as \xNN.
std::string shown(StringValue value) {
  if (!value.pointer) return "<error " + std::to_string(value.length) + ">";
  std::string out;
  for (std::uint16_t i = 0; i < value.length; ++i) {
    const auto c = static_cast<unsigned char>(value.pointer[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

struct DiffCase {
  const char* name;
  // Steps, each evaluated from the same buffer (so a text may change under the same address).
  // A prefix picks the entry point: "t:" expression_text, "c:" condition, "i:" integer,
  // "x:" execute, "w:" expression_evaluate with the work stack filled up to the last few hundred
  // bytes, "s:" and "n:" with the environment store filled up to its last 1,200 text bytes or to
  // room for two more entries; none: expression_evaluate.
  std::vector<std::string> steps;
  bool fields = false;  // a dictionary with the file "articulos" is set up first
  bool arrays = false;  // the arrays M#(9;9), N%(9) and T$(9) are made first
};

const std::string kLong = [] {
  std::string s = "L#=0";
  while (s.size() < 5000) s += "+1";
  return s + ";L#";
}();

// A compiled statement nested n levels deep: in parentheses, or as the argument of built-ins.
std::string parentheses(int n, const std::string& inner) { return std::string(n, '(') + inner + std::string(n, ')'); }
std::string trims(int n, const std::string& inner) {
  std::string s = inner;
  for (int i = 0; i < n; ++i) s = "FN$TRIM(" + s + ")";
  return s;
}

// A sum of n literals (2n - 1 steps that give numbers), and a sum held open n levels deep
// (n + 1 numbers held at once).
std::string sum_of(int n) {
  std::string s = "1";
  for (int i = 2; i <= n; ++i) s += "+" + std::to_string(i);
  return s;
}
std::string open_sum(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += std::to_string(i) + "+(";
  return s + "0" + std::string(n, ')');
}

const DiffCase kCases[] = {
    {"till statements",
     {"PRICE#=12.5;QTY%=3;NAME$='  caf\xE9 con leche  '",
      "TOTAL#=PRICE#*QTY%;DESC$=FN$TRIM(NAME$;'FIT');T$=FN$MASK('#,###.##';TOTAL#)",
      "TOTAL#=PRICE#*QTY%;NET#=TOTAL#-TOTAL#%21;OK%=NET#>0&&QTY%<100", "QTY%=QTY%+1", "t:T$+' '+DESC$"}},
    {"errors",
     {"A B", "(1+2", "1+", "'x'*2", "A$=5", "X#='t'", "FN$MIDS('x')", "FN#SLEN(5)", "FN#FLEN(1)", "10/0",
      "3*-5;-5", "99999999999999999999", "A=1;B$='x'+2;C=3", "=5", "1=2", "A@=1", "M#(1;2)=7;M#(5;5)", "'abc",
      "x:Q$='a'+1", "c:'x'", "i:'x'", "t:(1", "FN$TRIM(' a ';'NOPE')", "9999999999999*9999999999"}},
    {"variables created between runs",
     {"B#=A#+1;B#", "C$=D$+'x';C$", "E=F*2+G;E", "A#=5", "D$='y'", "F=3", "G%=1", "B#=A#+1;B#", "C$=D$+'x';C$",
      "E=F*2+G;E", "NEW1$=NEW2$;NEW2$='z'"}},
    {"precision between runs",
     {"X#=1.2345;X#", "Y%=2.5;Y%", "Z#=7/3", "_PRECIS=3", "X#=1.2345;X#", "Y%=2.5;Y%", "Z#=7/3", "t:Z#",
      ".datey*2", "_PRECIS=0", "X#=1.2345;X#", "Z#=7/3", "_PRECIS=2"}},
    {"arrays",
     {"M#(1;2)=7;M#(1;2)+1", "N%(3)=2.7;N%(3)", "T$(2)='ab';T$(2)+'c'", "M#(9;9)", "_#(5)=3;_#(5)+_#(2;3)",
      "T$(2)=1", "K(1;2;3;4;5)", "M#(1;2)=M#(1;2)*2;M#(1;2)", "I%=2;M#(I%;I%+1)=I%*3;M#(I%;3)+M#(2;I%+1)",
      "N%(FN#SLEN('abc'))=-2.5;N%(3)", "T$(1+1)=T$(2)+FN$TRIM(' z ');T$(2)", "M#(10;1)=1", "M#((1+2)*3;-(-1))=4;M#(9;1)"},
     false, true},
    {"built-ins",
     {"FN$TRIM(' x ';'LEFTTRIM')", "FN$TRIM(' x ';'FIT')+FN$TRIM(5)", "FN$MIDS('ABCDEF';2;3)+FN$MIDS('ABCDEF';-2)",
      "FN#PARM('A,B,C';'B')+FN#PARM('A,B,C')", "FN#PARM('A,B,C';'B';'10,20,30')", "FN$PARM('a;b;c';2;59)",
      "X%=0;CHK#(1;5;X%=9);X%", "CHK#(0;5)", "I%=0;FN#ACUM(I%;I%;1;4)", "A#=1;B#=2;EXP$('SUM($1_,$2_)';A#;B#)",
      "FN$CHNG('a-b-c';'-';'+');FN$CHNG('abc';'UCASE')", "ENVELOP$('x';40)", "_$(30;0;'v');_$(30;0)",
      "FN$MASK('##.##';12345.6)", "FN$MASK(FN$TRIM(' #,###.## ');FN#SLEN(FN$MIDS('abcdef';;3))*1000)",
      "MACRO$('1+2';8)", "R$=MACRO$('2*3';8);R$", "FN$CHRS(65;3)", "FN#VALN('12.5')", "SQLCHILD(1;2)", "FN$MIDS(;1)",
      "FN$PARM('a,b';;)"}},
    {"Windows-1252 texts",
     {"S$='\xC1rbol \xF1" "and\xFA';FN$TRIM(S$;'FIT')", "'\xE9t\xE9'=='\xC9T*'", "200\xF7" "16", "S$+'\x80\xFF'",
      "FN$CHNG(S$;'UCASE')", "'\xE1'<'\xE9'"}},
    {"wildcards and flags",
     {"'ABCDEF'=='abc*'", "'XXABCYY'=='*abc*'", "_AUXSTAT=128", "'ABCDEF'=='abc*'", "'XXABCYY'=='*abc*'",
      "_AUXSTAT=0"}},
    {"spaces, separators and chains",
     {"A = 1", "  B$ = 'x y'  ;  B$ ", "", ";;", "1;", "1,2", "A=B=5;A+B", "(1);(2)", "((1+2)*(3+4))", "X#=-(2+3)",
      "2*-3+4", "1=<2", "Z:1", "A)1"}},
    {"texts that change under the same address",
     {"W#=1+2", "W#=1+3", "W#=1+4;W#", "W$='a'", "W$='b'", "W#=W#+1", "W#=W#+1"}},
    {"long statement lists", {kLong, kLong, "t:" + kLong}},
    {"a nearly full work stack",
     {"w:A = 1 + 2", "w:B$ = FN$TRIM( '  x  ' ; 'FIT' ) + 'yy'", "w:C=1", "w:_ACCEPT$(3)", "w:" + kLong.substr(0, 900),
      "w:D$ = '" + std::string(300, 'd') + "' + 'e'", "w:E$='" + std::string(140, 'e') + "'" + std::string(100, ' '),
      "w:F$='" + std::string(140, 'f') + "'", "w:G$ =  '" + std::string(100, 'g') + "' + ' '+ '" + std::string(30, 'g') + "'"}},
    {"a nearly full environment store",
     {"B$=FN$CHRS(98;1000);C$=FN$CHRS(99;500);D$='d'", "s:FN$TRIM(B$)", "s:FN$MIDS(B$;1;2)+FN$MIDS(B$;2;3)",
      "s:FN$CHNG(B$;C$;D$)", "s:FN$TRIM(FN$MIDS(B$;1;900)+B$)", "s:FN#SLEN(FN$TRIM(C$)+FN$TRIM(C$))",
      "s:FN$MIDS('x')", "s:FN$MASK('#,###.##';FN#SLEN(B$))", "n:FN$CHNG('a-b-c';'-';'+')", "n:FN$TRIM(' a ')",
      "n:FN$MIDS(FN$TRIM(' abc ');FN#SLEN('ab');1)", "n:FN$PARM('a,b';FN#SLEN(FN$MIDS('abc';2)))",
      "FN$PARM('a,b,c';2)+FN$TRIM(B$;'LEFTTRIM')", "s:FN$TRIM(N%(2)+1)", "s:FN#SLEN(FN$MIDS(B$;1;N%(2)+3))",
      "s:FN$TRIM(FN$MIDS(B$;1;900)+FN$CHRS(97;(2+3)*40))"}},
    {"dot constants and text constants",
     {".datey", ".fnparm+.noprint", "A$=.tab$+'x'", ".lf$", "_$(.envvar;.dialog)", "ENVRON$('X';1)"}},
    // Statements the program takes, on the decisions of its compiler and run.
    {"signs and empty operands",
     {"-3", "A#=2;B#=3;C%=4", "A#=-(B#+2)*-C%;A#", "2*-3+4", "--3", "-(-3)", "1--2", "X#=-A#;X#", "-'x'", "'a'+-1",
      "3*-", "(-3)*(-(2))", "-FN#SLEN('abc')", "1+-+2", "FN$MIDS('abc';-1)", "(-)", "()", "1+()", "(())+1", "2*-C%*-B#",
      "N%=-C%/-8;N%", "-", "2--", "2*-3<4", "A#=2*-B#>=-6;A#", "1+-2*3<4", "-3<4", "2*-3+4<5*-1"}},
    {"groups with one statement",
     {"(1+2)*3", "((A#))+A#", "(A#=1)", "(1;2)+3", "('a')+'b'", "(('a'+'b'))+('c')", "B$='q';X$=('a'+B$);X$", "(1)(2)",
      "((((5))))", "(1,2)", "('a'=='A*')*3", "(B$)+(B$+(B$))"}},
    {"built-ins with missing arguments",
     {"FN$MIDS(;1)", "FN$PARM('a,b';;)", "FN$MIDS('abc';;2)", "FN$MIDS('abc';2;)", "FN$TRIM(;'FIT')", "FN#PARM(;'a')",
      "FN$CHNG('abc';;'x')", "FN$MIDS(FN$MIDS('abcdef';2);;2)+FN$PARM(;;)", "FN$CHRS(;3)", "FN$MIDS()", "FN$MIDS( ;1)",
      "FN$MASK(;5)", "FN#SLEN()+1", "FN$TRIM(FN$MIDS(;1);)", "FN$PARM(;;;;)"}},
    {"built-ins giving numbers in arithmetic",
     {"FN#SLEN('abcd')*2+1", "N%=FN#SLEN('abc')/2;N%", "FN#PARM('a,b,c';'c')-FN#SLEN('xy')",
      "X#=FN#SLEN(FN$TRIM('  ab  '))*1.5;X#", "FN#SLEN('ab')+'x'", "'x'+FN#SLEN('ab')", "A$=FN#SLEN('ab')",
      "N%=FN$TRIM(' 5 ')", "FN#SLEN('ab')>FN#PARM('a,b';'b')", "FN$MIDS('abc';FN#SLEN('ab'))", "FN#VALN('2.5')*2",
      "FN#PARM('A,B,C';'B';'10,20,30')+1", "Y#=FN#PARM('A,B,C';'B';'10,20,30')", "Y$=FN#PARM('A,B,C';'B';'10,20,30')",
      "FN$MIDS('abcdef';FN#SLEN('abc')-1;FN#PARM('x,y';'y'))+FN$CHRS(64+FN#SLEN('a');2)"}},
    {"text comparisons and wildcards between flag changes",
     {"S$='ABCDEF'", "S$=='abc*'", "S$=='*cde*'", "S$=='*'", "S$==''", "'abc'<'abd'", "'b'>'abc'", "S$>='ABC'",
      "S$<='ABC'", "S$<>'ABCDEF'", "OK%=S$=='ab*';OK%", "T#=(S$=='*EF')+('x'=='X');T#", "'abc'=='abc'",
      "c:S$=='abc*'", "_AUXSTAT=128", "S$=='abc*'", "c:S$=='abc*'", "OK%=S$=='ab*';OK%", "T#=(S$=='*EF')+('x'=='X');T#", "'abc'=='abc'", "_AUXSTAT=0", "S$=='abc*'"}},
    {"text concatenation chains",
     {"A$='a'+'b'+'c'+'d';A$", "B$=A$+A$+A$+A$;B$", "C$=''+''+A$+'';C$", "D$=B$+'-'+FN$TRIM(' x ')+'-'+B$;D$",
      "('a'+'b')+('c'+('d'+'e'))", "E$=FN$CHRS(97;40000);E$+E$", "F$=E$+FN$MIDS(E$;1;25535);FN#SLEN(F$)",
      "F$=E$+FN$MIDS(E$;1;25536)", "G$=G$+'g';G$", "'x'+''+''", "H$=FN$TRIM(A$+' ')+FN$MIDS(B$;2;3)+'!';H$",
      "Q$='a''b'+\"c'd\"+'';Q$", "t:A$+'|'+B$"}},
    {"integer targets and precision between runs",
     {"N%=2.7", "t:N%=-2.5*3", "N%=2.7;N%", "N%=-2.5;N%", "N%=2.5*3;N%", "N%=1/3;N%", "N%=32767+1;N%", "N%=-32769;N%", "N%=N%+1.4;N%",
      "X#=1.25*2;Y#=7/3*3;X#+Y#", "Z#=1.23456789+N%", "_PRECIS=0", "N%=2.7;N%", "X#=1.25*2;Y#=7/3*3;X#+Y#",
      "Z#=1.23456789+N%", "_PRECIS=5", "N%=2.7;N%", "X#=1.25*2;Y#=7/3*3;X#+Y#", "Z#=1.23456789+N%", "_PRECIS=16",
      "N%=2.7;N%", "N%=-7.5", "X#=1.25*2+(3&5)+(1|2);X#", "1<2", "i:N%=2.7", "_PRECIS=2",
      "X#=.5+5.+1.25!1;X#", "X#=200%16;Y#=200\xF7" "16;X#*1000+Y#", "i:N%=2.7", "c:N%-3"}},
    {"type mismatches the scan reports",
     {"A$=5", "X#='t'", "'x'+1", "1+'x'", "N%='a'", "'a'*'b'", "'a'&&'b'", "S$=1+2", "B$='b';A#=B$", "A$=B#+1",
      "A#=1+(2+'x')", "A#=5;A#=(A#+1)*'2';A#", "M$=-'x'", "'a'-'b'"}},
    {"overflow in the middle of a statement",
     {"A#=5;B#=99999999999*99999999999+1;A#", "C#=1+99999999999999*1000000;C#", "(99999999999*99999999999)-1",
      "D#=90000000000000000+90000000000000000;D#", "E$='x';E$=E$+FN$MIDS('abc';99999999999*99999999999)", "99999999999/0.0001",
      "F#=-90000000000000000-90000000000000000-1;F#", "G#=9000000000000*1000000%50"}},
    {"more variables created between runs",
     {"P#=Q%*2+R#;P#", "S$=T$+U$+'x';S$", "V%=W%+1;V%", "Q%=3", "R#=0.5", "U$='u'", "W%=7", "P#=Q%*2+R#;P#",
      "S$=T$+U$+'x';S$", "V%=W%+1;V%", "T$='t'", "S$=T$+U$+'x';S$", "NEW3#=NEW4#+NEW5%;NEW4#=1;NEW5%=2;NEW3#"}},
    // Each level of parentheses is a list and its climb, each argument too; the nesting of 200
    // is passed between the middle two of each group. Behind "T$(1)" or ".tab$" (which the
    // program does not take) the inner lists run their own programs with less room.
    {"deep nesting near the limit",
     {parentheses(197, "1+A#"), parentheses(198, "1+A#"), parentheses(199, "1+A#"), parentheses(200, "1+A#"),
      "T%(1)+" + parentheses(196, "1+A#"), "T%(1)+" + parentheses(197, "1+A#"), "T%(1)+" + parentheses(198, "1+A#"),
      "1+" + parentheses(195, "2*-3"), "1+" + parentheses(196, "2*-3"), "1+" + parentheses(197, "2*-3"),
      parentheses(150, trims(47, "' a '")), parentheses(150, trims(48, "' a '")), parentheses(150, trims(49, "' a '")),
      ".tab$+" + parentheses(150, trims(46, "' a '")), ".tab$+" + parentheses(150, trims(47, "' a '")),
      ".tab$+" + parentheses(150, trims(48, "' a '")), "t:" + parentheses(198, "'x'+'y'"), "t:" + parentheses(199, "'x'+'y'"),
      "x:A#=" + parentheses(197, "A#+1"), "x:A#=" + parentheses(198, "A#+1")}},
    {"many steps and registers", {sum_of(64), sum_of(65), open_sum(30), open_sum(31), open_sum(32), "X#=" + open_sum(31)}},
    {"compiled statements on a nearly full work stack",
     {"w:A#=" + sum_of(5), "w:A#=" + sum_of(12), "w:A#=" + sum_of(20), "w:A#=" + sum_of(30), "w:N%=" + sum_of(40),
      "w:" + open_sum(20), "w:T$='" + std::string(150, 't') + "'+'" + std::string(150, 'u') + "'",
      "w:T$='" + std::string(100, 't') + "'+FN$TRIM(' x ')+'" + std::string(100, 'v') + "'+FN$MIDS(T$;1;2*3+1)",
      "w:OK%='" + std::string(180, 'a') + "'=='a*'", "w:N%=FN#SLEN('" + std::string(300, 'n') + "')",
      "w:N%=FN#SLEN('" + std::string(380, 'n') + "')", "w:FN$CHNG('" + std::string(150, 'a') + "';'a';'bb')",
      "w:U$=FN$CHRS(65;300)", "w:U$=FN$CHRS(65;360)", "w:T$=T$+T$", "w:X#=1+2+3+4+5+6+(7*8)-FN#SLEN(T$)",
      // A text held while numbers pile up: how far the scan gets.
      "w:'" + std::string(300, 'x') + "'+FN$MIDS('y';" + open_sum(4) + ")",
      "w:'" + std::string(300, 'x') + "'+FN$MIDS('y';" + open_sum(8) + ")",
      "w:'" + std::string(300, 'x') + "'+FN$MIDS('y';" + open_sum(16) + ")",
      "w:'" + std::string(200, 'x') + "'+FN$MIDS('y';" + open_sum(16) + ")"}},
    {"assignments on a nearly full environment store",
     {"s:NEWS$='" + std::string(1500, 'x') + "'", "s:NEWT$='" + std::string(500, 'y') + "'+'" + std::string(500, 'z') + "'",
      "s:OLD$=OLD$+'" + std::string(700, 'o') + "';FN#SLEN(OLD$)", "n:NA#=1+2", "n:NB#=3;NC#=4;ND%=5;NE$='e'",
      "n:NA#=NA#*2+1;NA#", "n:NF$='f'+'g'", "s:NA#=NA#+1;NA#", "s:NG#=FN#SLEN('abc')*2", "n:NH$=FN$TRIM(' h ')"}},
    {"field references",
     {"CODE{articulos}='AB12'", "CODE{articulos}+'!'", "PRICE{1}=12.5", "PRICE{1}*2", "PRICE{1}=='12.5'",
      "_CURFIL=1;PRICE{}+1", "CODE{1}=5", "NOPE{1}", "P#=PRICE{1}+FN#SLEN(CODE{1});P#"},
     true},
};

// Every variable, array element and store entry, one line each.
std::string state_dump() {
  std::string out;
  for (std::uint16_t group = 0; group < env::group_count; ++group) {
    for (std::uint16_t entry = 0; entry < env_count(group); ++entry) {
      out += "env " + std::to_string(group) + "/" + std::to_string(entry) + " " + shown(env_read(group, entry)) + "\n";
    }
  }
  for (std::uint16_t i = 0; i < variable_count(var_list::integers); ++i) out += "int " + std::to_string(state_word_get(i)) + "\n";
  for (std::uint16_t i = 0; i < variable_count(var_list::numbers); ++i) out += "num " + std::to_string(number_variable_get(i)) + "\n";
  const StringValue arrays = env_read(var_list::env_group, var_list::arrays);
  std::string names(arrays.pointer ? arrays.pointer : "", arrays.pointer ? arrays.length : 0);
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    const std::string name = names.substr(start, comma - start);
    if (const ArrayDescriptor* array = array_find(sv(name))) {
      out += "array " + name + " " + shown(string_value_make(array->data, static_cast<std::uint16_t>(
                                                                              array->element_count * array->element_size > 0xFFFF
                                                                                  ? 0xFFFF
                                                                                  : array->element_count * array->element_size))) +
             "\n";
    }
    start = comma + 1;
  }
  return out;
}

void define_articles() {
  dictionary_reset();
  define_file(1, sv("articulos"), sv(""));
  define_field(sv("CODE"), 4, 'A');
  define_field(sv("PRICE"), 8, 'N');
  record_buffer_reset(1);
}

char g_buffer[8192];

std::string run_step(const std::string& step) {
  char entry = 'e';
  std::string text = step;
  if (text.size() >= 2 && text[1] == ':' && std::strchr("tcixwsn", text[0])) {
    entry = text[0];
    text = text.substr(2);
  }
  std::memset(g_buffer, '?', sizeof g_buffer);
  std::memcpy(g_buffer, text.data(), text.size());
  const StringValue value = string_value_make(g_buffer, static_cast<std::uint16_t>(text.size()));
  record_error(2, 0, 0, 0);
  const StackMark mark = work_stack_mark();
  if (entry == 'w') {
    fill_work_stack(400);
  }
  constexpr std::uint16_t kFillGroup = 36;
  if (entry == 's' || entry == 'n') {
    for (const std::size_t size : {8000u, 500u, 1u}) {
      const std::string filler(entry == 'n' ? 1 : size, 'f');
      while (env_push(kFillGroup, sv(filler)) == 0) {
      }
    }
    if (entry == 'n') {
      env_pop_to(kFillGroup, static_cast<std::uint16_t>(env_count(kFillGroup) - 2));
    } else {
      while (env::text_capacity - env_text_bytes_in_use() < 1200) env_pop(kFillGroup);
    }
  }
  const StackMark base = work_stack_mark();
  std::string line = std::string(1, entry) + " " + shown(sv(text)) + " -> ";
  switch (entry) {
    case 't': line += shown(expression_text(value)); break;
    case 'c': line += std::to_string(expression_condition(value)); break;
    case 'i': line += std::to_string(expression_integer(value)); break;
    case 'x': line += std::to_string(expression_execute(value)); break;
    default: {
      const ResultCode code = expression_evaluate(value);
      line += std::to_string(code);
      if (code < 128) line += " " + shown(work_stack_top());
      if (code < 128 && work_stack_mark() != base + 1) line += " <not one entry above the mark>";
      break;
    }
  }
  work_stack_release(mark);
  if (entry == 's' || entry == 'n') env_pop_to(kFillGroup, 0);
  line += " error " + std::to_string(last_error()) + " detail " + shown(error_detail_text()) + "\n";
  return line;
}

class StatementCacheTest : public ExprTest {
 protected:
  // A runtime as fresh as the fixture's own.
  static void restart() {
    record_error(2, 0, 0, 0);
    hook_clear_all();
    expression_set_application_function(nullptr);
    arrays_free_all();
    value_tables_free_all();
    env_free();
    pool_shutdown(true);
    ASSERT_EQ(pool_init(), 0);
    ASSERT_EQ(env_init(), 0);
    ASSERT_EQ(value_tables_init(), 0);
    ASSERT_EQ(system_variables_init(), 0);
    record_error(2, 0, 0, 0);
  }

  static std::string transcript(const DiffCase& c, bool cached) {
    restart();
    statement_cache_set_enabled(cached);
    if (c.fields) define_articles();
    if (c.arrays) {
      const std::int32_t bounds[] = {9, 9};
      EXPECT_EQ(array_create(sv("M#("), bounds, 2, 0), 0);
      EXPECT_EQ(array_create(sv("N%("), bounds, 1, 0), 0);
      EXPECT_EQ(array_create(sv("T$("), bounds, 1, 0), 0);
    }
    std::string out;
    for (int round = 0; round < 3; ++round) {
      for (const std::string& step : c.steps) out += run_step(step);
    }
    out += state_dump();
    if (c.fields) dictionary_reset();
    statement_cache_set_enabled(true);
    return out;
  }

  void TearDown() override {
    statement_cache_set_enabled(true);
    ExprTest::TearDown();
  }
};

// Line by line, so that a difference names its step.
void expect_same(const std::string& fresh, const std::string& cached, const char* name) {
  std::size_t a = 0, b = 0;
  int line = 1;
  while (a < fresh.size() || b < cached.size()) {
    std::size_t ea = fresh.find('\n', a), eb = cached.find('\n', b);
    if (ea == std::string::npos) ea = fresh.size();
    if (eb == std::string::npos) eb = cached.size();
    const std::string la = fresh.substr(a, ea - a), lb = cached.substr(b, eb - b);
    ASSERT_EQ(la, lb) << name << ", line " << line << " (fresh, then cached)";
    a = ea + 1;
    b = eb + 1;
    ++line;
  }
}

TEST_F(StatementCacheTest, CompiledStatementsBehaveAsAFreshScan) {
  std::uint64_t runs = 0, declines = 0;
  for (const DiffCase& c : kCases) {
    const std::string fresh = transcript(c, false);
    const StatementCacheStats before = statement_cache_stats();
    const std::string cached = transcript(c, true);
    const StatementCacheStats after = statement_cache_stats();
    expect_same(fresh, cached, c.name);
    runs += after.program_runs - before.program_runs;
    declines += after.program_declines - before.program_declines;
    // The second and third rounds ran from the cache (texts too long for it are evaluated afresh).
    if (c.steps[0] == kLong) {
      EXPECT_GT(after.uncached, before.uncached) << c.name;
    } else {
      EXPECT_GT(after.hits, before.hits) << c.name;
    }
  }
  // The cases reach the compiled programs, both running and leaving statements to the scan.
  EXPECT_GT(runs, 500u);
  EXPECT_GT(declines, 200u);
}

// An application function that empties the cache and evaluates a statement of its own while the
// calling statement runs: the running statement keeps its compiled form until it ends (the
// sanitizer build would report a use after free), and the results are as without the cache
// (M$ is read before the last call of its statement appends to it).
TEST_F(StatementCacheTest, ClearingWhileAStatementRuns) {
  expression_set_application_function([](StringValue, std::int16_t argument) -> StringValue {
    statement_cache_clear();
    expression_execute(sv("N%=N%+1;M$=M$+'x'"));
    return string_value_format(8, "%d", argument * 2);
  });
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(eval("A%=_F(1)+_F(2);B%=_F(3)+A%;M$+FN$MIDS('abc';_F(1))"), "T " + std::string(4 * i - 1, 'x') + "bc");
    EXPECT_EQ(eval("B%*100+N%"), "N " + std::to_string((12 * 100 + 4 * i) * 100));
  }
  expression_set_application_function(nullptr);
}

// More distinct texts than the cache holds: the oldest go, the results stay right and the memory
// stays within the bound.
TEST_F(StatementCacheTest, EvictionKeepsTheBound) {
  statement_cache_clear();
  const StatementCacheStats before = statement_cache_stats();
  for (int i = 0; i < 1000; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_EQ(eval("V" + n + "#=" + n + "+1;V" + n + "#"), "N " + std::to_string((i + 1) * 100));
  }
  const StatementCacheStats after = statement_cache_stats();
  EXPECT_LE(after.entries, 256u);
  EXPECT_GE(after.evictions - before.evictions, 1000u - 256u);
  EXPECT_LE(after.bytes, 4u << 20);
  EXPECT_EQ(eval("V3#+V999#"), "N 100400");
  // Long statement lists grow by their slots once evaluated: the total stays near the bound.
  std::string ones;
  while (ones.size() < 3000) ones += "+1";
  for (int i = 0; i < 100; ++i) {
    const std::string text = "W" + std::to_string(i) + "#=0" + ones;
    ASSERT_EQ(eval(text), "N 150000");
    ASSERT_EQ(eval(text), "N 150000");
  }
  // (and the slots are counted: far more than the bound was asked for).
  EXPECT_LE(statement_cache_stats().bytes, (4u << 20) + (1u << 20));
  EXPECT_GE(statement_cache_stats().bytes, 3u << 20);
}

}  // namespace
