/*
 * Turns a 1-based number into one of the names in the two comma lists held here. result_list_item
 * asks split for the items; split recognises a list by its address, cuts it at the first request
 * and hands out the same vector afterwards. The texts returned point into that static cache, so a
 * caller must not free them. An equal text stored elsewhere is not recognised and gives null.
 */
#include "runtime/core/result_names.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

// Source files are UTF-8; runtime texts are Windows-1252, so the one accented
// name is written with its Windows-1252 byte (0xF3, o acute).
const char kErrorNameList[] =
    "Cancelado por el usuario,Expresion Nula,Aviso Indefinido,Tipo Atipico,Datos incorrectos,No hay datos,"
    "Tipos Incompatibles,Fallo de loop,Disco (I/O),Fichero I/O,Ejecuci\xF3n de Procedimiento,PRCSTCKERROR,"
    "TRANSUPERROR,VARHANDLERROR,de Lectura,de Escritura,de Apertura,de Red,BADEXPRESION,Interno,"
    "FARHEAPINIERR,de Entorno de Pantalla,INDEXCMDERROR,OUTOFMEMORY,STRINGTOOLONG,SINTAXERROR,"
    "FEATUREREMOVED,DIMSTRUCERROR,BADSTRINGTYPE,BADFILENUMBER,FORMATFAILURE,STRCONCATERR,MEMORYALLOCERR,"
    "EXPCALCERROR,LOADSTRERROR,VARNAMEERROR,BADCOMMANDLINE,STROUTBOUND,MEMTESTERROR,FILEOUTBOUND,SQLERROR,"
    "de Datos,Fichero no encontrado,Fichero Existente,Apertura de Ficheros,CHILDEXECERROR,DATAOUTBOUND,"
    "FILENOTINIT,COMMONCTLERROR,DEVICETIMEOUT,DEVICEIOERROR,SYSTEMCMDERROR,Chequeo de usuario,"
    "Permiso denegado,StructMemError,ScreenStructErr,Memory Leaks,Windows Control Error,Memory Overflow,"
    "Variable ScreenField,,Datos Existentes,Solamente Acceso Local,Soporte Grafico Insuficiente";

const char kErrorOriginList[] =
    "STRINGINIT,STRINGASSIGN,STRCONCAT,VARNMASSIGN,SQLCONNECT,SQLEXEC,EXEC_COMPILER,Malloc-MemAcums,"
    "ExecRunTime,VarStruct,ExpExec,Sort,BufferFld,DynStrings,StructFuncs,FormatStrings,Streams,DataFile,"
    "LocalLists,Screens,Devices,HtmlScan";

namespace {
// Splits a list once into zero-terminated items kept for the life of the process.
struct SplitList {
  const char* source;
  std::vector<std::string> items;
};

const std::vector<std::string>& split(const char* list) {
  static std::array<SplitList, 2> cache{SplitList{kErrorNameList, {}}, SplitList{kErrorOriginList, {}}};
  for (SplitList& entry : cache) {
    if (entry.source != list) continue;
    // A split adds at least one item, so an empty vector means that this list has not been cut
    // yet.
    if (entry.items.empty()) {
      const char* start = list;
      for (const char* p = list;; ++p) {
        // The closing zero ends the last item as a comma does. Two commas in a row add an empty
        // item, which keeps the numbers of the names behind it.
        if (*p == ',' || *p == 0) {
          entry.items.emplace_back(start, p);
          if (*p == 0) break;
          start = p + 1;
        }
      }
    }
    return entry.items;
  }
  static const std::vector<std::string> none;
  return none;
}
}  // namespace

const char* result_list_item(const char* list, unsigned n) {
  const std::vector<std::string>& items = split(list);
  // Zero is refused first, since n - 1 would wrap. In the origin list, 3 gives STRCONCAT and 23
  // gives null.
  if (n == 0 || n > items.size() || items[n - 1].empty()) return nullptr;
  return items[n - 1].c_str();
}
