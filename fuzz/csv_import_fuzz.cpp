// A CSV price list brought in with "tallyra-tool import" into an article file: the whole
// command, parsing, checking every value against its field and storing the rows. The data files
// are removed before each input so that every input starts from an empty shop.
#include <cstdio>
#include <string>

#include "fuzz/fuzz_runtime.h"
#include "runtime/core/memory_pool.h"
#include "tools/tool_import.h"

namespace {

const char kDictionary[] =
    "00**01ARTICULOS\r\n"
    "00       004 ACODIGO\r\n"
    "00       010 AREFERENCIA\r\n"
    "00       006 NPRECIO\r\n"
    "00       002 NIVA\r\n"
    "00       008 DFECHA\r\n"
    "31 KEY <0001004>\r\n"
    "31 KEY <0005010>\r\n";

FILE* g_sink = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = fuzz_folder();
  if (!g_sink) g_sink = std::fopen("/dev/null", "w");
  fuzz_write_file("TPDICC.DAT", kDictionary);
  for (const char* name : {"ARTICULOS.FD", "ARTICULOS.DIR", "articulos.fd", "articulos.dir"})
    std::remove((folder + "/" + name).c_str());
  fuzz_write_file("prices.csv", data, size);
  std::string csv = folder + "/prices.csv";
  const char* argv[] = {"--app", folder.c_str(), "articulos", csv.c_str()};
  tool_import("tallyra-tool", 4, argv, g_sink, g_sink);
  if (pool_is_initialised()) fuzz_fail("the import left the runtime up");
  return 0;
}
