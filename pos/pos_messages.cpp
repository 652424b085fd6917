/*
 * Supplies the till's numbered texts to the message catalogue. The built-in Spanish list is one
 * tab-separated string, registered first; after start-up a second function may register a list
 * built from the language file on disk. That list is put together line by line in the same "NNNN
 * text" form. When no file or no fitting line is found, the earlier registration stands.
 */
#include "pos/pos_messages.h"

#include <string>

#include "runtime/core/delimited_list.h"
#include "runtime/core/work_stack.h"
#include "runtime/startup/builtin_messages.h"
#include "runtime/startup/environment_store.h"
#include "runtime/startup/file_channel.h"
#include "runtime/startup/language_file.h"
#include "runtime/startup/path_files.h"
#include "runtime/startup/path_text.h"

namespace {
// UTF-8 as written here; entries "NNNN text" separated by tabs. "\r\n" inside a text is a
// line break of the message.
const char kPosMessages[] =
    "1001 Va a desconectarse el TPV. Por favor confirme\t"
    "1002 Para comenzar a usar el TPV, debe dar de alta los articulos.\r\nEs necesario conectar un teclado para este procedimiento.\r\nPulse la tecla 'adm' (Administracion) para comenzar\t"
    "1003 Quiere imprimir el Resumen de Caja?\t"
    "1004 Menu de Administracion\t"
    "1005 Mantenimiento de Articulos (Botones),Configuracion Usuario,Cierre Caja,Cierre Periodo,Cancelar\t"
    "1006 Configuacion TPV\t"
    "1007 Seleccion de Impresora\t"
    "1008 Atendido por\t"
    "1009 Captura de Precio\t"
    "1010 Importe de Abono\t"
    "1011 Desea Imprimir el registro?\t"
    "1012 Anular último Ticket (nº %s)?\t"
    "1013 Mantenimiento de Tickets\t"
    "1014 'Número de Ticket:':'N6'\t"
    "1015 'Nombre:':'A35':NOM$:NOM$,'Direccion:':'A35':DIR$:DIR$,'C.I.F.:':'A10':CIF$:CIF$,'Vendedores:':'A60':VEN$:VEN$,'Contraseña Adm.:':'P10':PSW$:PSW$,'Imp.Paralelo:':'L1':PPR:PPR\t"
    "1016 'Nombre:':'A35':NOM$:NOM$,'Direccion:':'A35':DIR$:DIR$,'C.I.F.:':'A10':CIF$:CIF$,'Vendedores:':'A60':VEN$:VEN$,'Contraseña Adm.:':'P10':PSW$:PSW$,'Impresora:':'A20':WPR$:WPR$\t"
    "1017 'Contraseña Adm.:':'P10'::''\t"
    "1021 No se han encontrado Carpetas de Terminales.\t"
    "1022 No se puede abrir la ventana del TPV: el bloque %s no sirve.\t"
    "1023 La pantalla %s no tiene los tres campos de visualización (total, importe tecleado y descripción). Actualice los ficheros de programa de la tienda.\t"
    "1024 Otro terminal está cerrando la caja. El ticket sigue en pantalla: pulse Reintentar cuando termine el cierre.\t"
    "1025 No se puede cerrar la caja ahora: otro terminal está cerrando la caja o guardando un ticket. Inténtelo de nuevo.\t"
    "1026 No se ha anulado el ticket: otro terminal está cerrando la caja o el último ticket ha cambiado. Pulse C de nuevo cuando termine el cierre.";
}  // namespace

void pos_register_messages() { builtin_messages_register_application(kPosMessages); }

// Text 1001 serves as the probe for the whole range: when the loaded language table has it, the
// file is not read again.
void pos_load_language_messages() {
  if (language_file_state() != language_state::loaded) return;
  StackMark mark = work_stack_mark();
  StringValue held = language_loaded_text(1001);
  if (held.pointer && held.length) return work_stack_release(mark), void();
  // The file the runtime loaded: the first of the mask in the current folder (where it looked before
  // the document folders were set), else in the first document folder.
  StringValue found = find_files(sv("QZ_LANG_*.MSJ"));
  if (string_value_code(found) || found.length == 0)
    found = find_files(join_path(list_item(env_read(env::settings, env::docpath), ',', 1), sv("QZ_LANG_*.MSJ")));
  // The name ends at the first zero byte of the search result. When nothing was found it stays
  // empty, and 0xFFFF stands for no channel, so the reading is skipped.
  std::string name(string_value_code(found) ? "" : sv_view(found).substr(0, sv_view(found).find('\0')));
  std::string entries;
  std::uint16_t channel = name.empty() ? 0xFFFF : file_open(sv(name), file_mode::read_only | file_mode::quiet);
  if (channel < kFileChannelCount) {
    for (;;) {
      StackMark line_mark = work_stack_mark();
      StringValue line = file_read_line_value(channel);
      if (!line.pointer) break;
      // The line is copied before the release, which gives back the work stack space it was read
      // into; a long file therefore does not pile up lines there.
      std::string text(sv_view(line));
      work_stack_release(line_mark);
      // The numbers are compared as text, which orders them rightly because they have equal
      // length: "1010" is kept, "0999" and "1027" are skipped. A bare number with nothing after it
      // is dropped too.
      if (text.size() < 5 || text.compare(0, 4, "1001") < 0 || text.compare(0, 4, "1026") > 0) continue;
      // A backslash and an n, two characters in the file, become a carriage return and a line
      // feed, also two, so the search goes on two places further.
      for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 2))
        text.replace(at, 2, "\r\n");
      // A tab separates the entries of the registered list; one left inside a text would end it
      // early and begin a false entry.
      for (char& c : text)
        if (c == '\t') c = ' ';
      if (!entries.empty()) entries += '\t';
      entries += text;
    }
    file_close(channel);
  }
  if (!entries.empty()) builtin_messages_register_application(entries.c_str());
  work_stack_release(mark);
}
