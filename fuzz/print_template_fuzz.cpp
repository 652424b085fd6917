// A print template ("PDC") run over a small article file by "tallyra-tool print", as a designer
// tries one: the template parsed, its lines, directives, fields and pictures run, the output
// written to a file device in the private folder. The data files are made once; the template is
// written anew for each input.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/memory_pool.h"
#include "tools/tool_import.h"
#include "tools/tool_print.h"

namespace {

const char kDictionary[] =
    "00**01ARTICULOS\r\n"
    "00       004 ACODIGO\r\n"
    "00       010 AREFERENCIA\r\n"
    "00       006 2PRECIO\r\n"
    "00       002 NIVA\r\n"
    "31 KEY <0001004>\r\n";
const char kArticles[] = "CODIGO,REFERENCIA,PRECIO,IVA\r\nA1,Cafe,1.20,10\r\nB2,Te verde,1.50,10\r\nC3,Pan,0.90,4\r\n";

FILE* g_sink = nullptr;
bool g_ready = false;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = fuzz_folder();
  if (!g_sink) g_sink = std::fopen("/dev/null", "w");
  if (!g_ready) {
    fuzz_write_file("TPDICC.DAT", kDictionary);
    fuzz_write_file("TPCLCFIX.DAT", "NOM$='Fuzz shop'\r\n");
    fuzz_write_file("prices.csv", kArticles);
    std::string csv = folder + "/prices.csv";
    const char* argv[] = {"--app", folder.c_str(), "articulos", csv.c_str()};
    if (tool_import("tallyra-tool", 4, argv, g_sink, g_sink) != 0) fuzz_fail("the article file cannot be made");
    g_ready = true;
  }
  fuzz_write_file("FUZZ.PDC", data, size);
  const char* argv[] = {"--app", folder.c_str(), "--device", "out.txt", "--file", "articulos", "FUZZ.PDC"};
  tool_print("tallyra-tool", 7, argv, g_sink, g_sink);
  if (pool_is_initialised()) fuzz_fail("the print left the runtime up");
  return 0;
}
