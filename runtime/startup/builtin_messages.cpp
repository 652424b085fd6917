/*
 * Finds built-in message texts by their four-digit number. A lookup picks one of four tables by
 * comparing the digits as text, scans its tab-separated entries and returns a slice that points
 * into the table, not a copy. Tables 1 to 3 are converted to Windows-1252 together on first use
 * and then stay fixed. Table 4 is empty until the application registers its entries, and
 * registering again replaces its text, so slices taken from it earlier must not be used
 * afterwards.
 */
#include "runtime/startup/builtin_messages.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/text/encoding.h"
#include "runtime/startup/message_catalogue.h"

namespace {
// The four tables, UTF-8 as written here; entries "NNNN text" separated by tabs.
// Table 1: 0001-0039, table 2: 0040-0088, table 3: 0089-0999. Table 4, the
// application's own messages from 1001, is registered by the application at start. "\r\n" inside a text is a line break of the message.
const char kTable1[] =
    "0001 Error al inicializar la Memoria\t"
    "0002 Error al efectuar la inicializacion\t"
    "0003 Errores de Memoria detectados\t"
    "0004 Fichero no encontrado:%s\t"
    "0005 Proceso Completado Satisfactoriamente\t"
    "0006 Cancelado por el Usuario\t"
    "0007 Datos no Encontrados\t"
    "0008 Precaución \t"
    "0009 Error \t"
    "0010 No definido\t"
    "0011 Ss,Nn\t"
    "0012 Mensaje Informativo\t"
    "0013 Alerta de Mensaje Fatal\t"
    "0014 Solicitud de Información\t"
    "0015 Permiso denegado\t"
    "0016 Proceso en progreso.....\t"
    "0017 Parametros incorrectos para campo de pantalla%s\r\n (%s)\t"
    "0018 Posible perdida de datos. Por favor confirmar\t"
    "0019 ,.'0123456789,-D',' NS','  ,NO,SI'\t"
    "0020 Cancelar\t"
    "0021 Error de conexión SQL\t"
    "0022 Mantenimiento de Ficheros,Captura de Datos\t"
    "0023 Clave no encontrada,Fin de fichero,,,Clave incorrecta,Clave Repetida,Datos Cambiados. Grabación canceleda,Datos Cambiados. Confirmar,Contraseñas no coinciden\t"
    "0024 Modificación de Clave descartada\t"
    "0025 ¿Anular Registro(s)?\t"
    "0026 Visualizar,Insertar,Eliminar,Buscar\t"
    "0027 Datos Cabecera,Tipo de Documento,Busqueda [AvPag/RePag],Edicion [AvPag/RePag],Edicion de lineas,Edicion de resúmen,Datos grabados,Nueva alta,Modificación,Modo Inserción,Modo Mantenimiento,Impresión Desact.,Impresión Activada,Solo Consulta\t"
    "0028 Nuevo,Inic.,Ant.,Sig.,Ult.,Buscar,Grabar,Borrar\t"
    "0029 Cancelar,Buscar,Grabar,Insertar,Anular Lin.,Importar,Anular Doc.,Modo Impr.\t"
    "0030 Cancelar,PgAnt.,PgSig.,Grabar,Insertar,Anular,Importar,Modo\t"
    "0031 Proceso no definido\t"
    "0032 Aun hay ventanas abiertas (%i Pantallas, %i Ventanas)\t"
    "0033 Recuerde sus Copias de Seguridad\t"
    "0034 Selección de Aplicación\t"
    "0035 Debe efectuar una configuración en la carpeta por defecto.\r\nConsulte la documentación\t"
    "0036 %s (Aplicación desconocida)\t"
    "0037 Solo disponible en Busqueda\t"
    "0038 Solo disponible en Modo Mantenimiento,Para añadir datos es recomendable usar el mode de Inserción\t"
    "0039 ¿Continuar?";

// An entry must stand in the table that builtin_message_table names for its number, otherwise the
// lookup never reaches it. Gaps are allowed and give the empty text: 0069 and 0076 have no entry
// here, and about_text has its own format for a missing 0076.
const char kTable2[] =
    "0040 ¿Desea ver Incidencias?\t"
    "0041 Pagina Html no definida\t"
    "0042 Error en Html Parser/Nav\t"
    "0043 Html environ initialization Error\t"
    "0044 DefParms File Load Error\t"
    "0045 Parsing page Error\t"
    "0046 Control Command Error\t"
    "0047 Form Log failure\t"
    "0048 Query Params Error\t"
    "0049 Escoja Selección\t"
    "0050 Sobreescribir?\t"
    "0051 Confirmación de Transacción\t"
    "0052 No se ha definido ningún modo de Transacción\t"
    "0053 No se ha definido ninguna tabla de Transacción\t"
    "0054 tabla SQL externa no definida\t"
    "0055 Datos de Transacción necesarios\t"
    "0056 'Nombre del Archivo:':'A40'\t"
    "0057 Límites de Transacción\t"
    "0058 Ventana de Importación\t"
    "0059 Eliminando %s en %s,Actualizando %s en %s\t"
    "0060 Todos (%s),%s\t"
    "0061 Ficheros de Estructura (%s),%s\t"
    "0062 Ficheros de Pantalla (%s),%s\t"
    "0063 Ficheros de Plantilla de Impresión (%s),%s\t"
    "0064 Ficheros de Procedimientos (%s),%s\t"
    "0065 Ficheros de Selección de Aplicación (%s),%s\t"
    "0066 Ficheros de Menú (%s),%s\t"
    "0067 Ficheros PDF (%s),%s\t"
    "0068 Ficheros de Texto (%s),%s\t"
    "0070 Ayuda\t"
    "0071 Páginas de Ayuda\t"
    "0072 Pagina de Ayuda no definida\t"
    "0073 Ventana Desconocida %s\t"
    "0074 Variables y Funciones\t"
    "0075 Acerca de\t"
    "0077 AvPag/RePag Disp.\t"
    "0080 (Mayor que),(Menor que), (Igual a),(Desde),(Hasta),(Distinto de)\t"
    "0081 Captura de Limites de Informe\t"
    "0082 Selección de Dispositivo\t"
    "0083 Vel.:,Paridad:,Lineas:,Ancho:,Paso:,Mostrar\t"
    "0084 No se ha seleccionado nada\t"
    "0085 Selección de Tabla\t"
    "0086 Selección de Campos de Limites\t"
    "0087 Actualizacion Relacional\t"
    "0088 Selección de Fichero";

// The commas, quotes and "%s" places belong to the texts and are returned as they stand; filling
// or splitting them is left to the caller. A tab inside a text would end it early, because tabs
// separate the entries.
const char kTable3[] =
    "0089 Relativa,Secuencial,Delimitada,Listado\t"
    "0090 Acceso a Datos\t"
    "0091 'Servidor:':'A30'::%s,'Base:':'A30'::%s,'Usuario:':'A30'::%s,'Contraseña:':'P30'::%s,'Recordar (S/N):':'L1'\t"
    "0092 'Servidor:':'A30'::%s,'Base:':'A30','Usuario:':'A30'::'postgres','Contraseña:':'P30'\t"
    "0093 'Servidor:':'A30'::%s,'Usuario:':'A30'::'postgres','Contraseña:':'P30'\t"
    "0094 'Tipo de Actualización Relacional:':'N1'\t"
    "0095 'Fichero:':'A255'::'%s','Modo añadir:':'L1'::'1'\t"
    "0096 Selección de Campos\t"
    "0097 ¿Salvar esta Configuración?\t"
    "0098 Selección de Transacción\t"
    "0099 Expresion de Actualización\t"
    "0100 'Expresion de Actualización:':'A256'\t"
    "0101 Contados %s registros en %s\t"
    "0110 'Informes','\t"
    "0111 'Transacciones','\t"
    "0112 Un Programa Externo ha terminado con un error %s\t"
    "0113 'Titulo del Documento:':'A40','Multilinea:':'L1','Evitar en menu:':'L1'\t"
    "0114 Selection de Informe\t"
    "0115 Ultima sesion interrumpida. Recuperacion de datos\t"
    "0116 'Nueva Aplicacion:':'A20'\t"
    "0117 'Enero,Febrero,Marzo,Abril,Mayo,Junio,Julio,Agosto,Septiembre,Octubre,Noviembre,Diciembre','[D] de [M] de [Y]'\t"
    "0118 'Carpeta Servidor SQL:':'A50'::'%s','Carpeta LAN:':'A50'::'%s'\t"
    "0119 'Reorganizacion,Reorg'\t"
    "0120 'Ayuda','\t"
    "0121 Solo se realizó la copia del Servidor\t"
    "0130 Salir,Imprimir,Grabar";

// Kept in table order, since the tables are reached by their number minus one.
const char* const kTablesUtf8[3] = {kTable1, kTable2, kTable3};

// Tables 1 to 3 in Windows-1252, converted on first use and kept for the process.
const std::array<std::string, 3>& tables() {
  // A local static is initialised once, even when several threads arrive together. The strings own
  // the bytes that returned slices point to, so they have to stay alive and unchanged.
  static const std::array<std::string, 3> converted = [] {
    std::array<std::string, 3> result;
    for (std::size_t i = 0; i < result.size(); ++i)
      result[i] = text_utf8_to_cp1252_string(kTablesUtf8[i], kTextDrop);
    return result;
  }();
  return converted;
}

// Table 4 in Windows-1252 as the application registered it (empty until then).
std::string& application_table() {
  // Being local, the string is created on the first call, so registration also works from the
  // initialiser of another static object.
  static std::string table;
  return table;
}

// Plain byte comparison of the first four characters of a number text with a boundary.
int compare4(StringValue number, const char* boundary) {
  // Text order equals number order only when leading zeros are present: "0040" sorts before
  // "0089", but "40" sorts behind "0999". Characters after the fourth are ignored, and a shorter
  // text is compared as it is.
  std::string_view text = sv_view(number).substr(0, 4);
  return text.compare(boundary);
}
}  // namespace

std::uint16_t builtin_message_table(StringValue number) {
  // The tests run upwards, so each needs only its upper limit: "0075" fails the first and passes
  // the second, giving table 2. The third includes its limit, and everything above "0999" belongs
  // to the application's table.
  if (compare4(number, "0040") < 0) return 1;
  if (compare4(number, "0089") < 0) return 2;
  if (compare4(number, "0999") <= 0) return 3;
  return 4;
}

StringValue builtin_message_table_text(std::uint16_t n) {
  if (n < 1 || n > 4) return sv("");
  // Both branches refer to a stored string, so nothing is copied and the returned pointer stays
  // valid after the call. Numbers 1 to 3 map to positions 0 to 2.
  const std::string& table = n == 4 ? application_table() : tables()[n - 1];
  // The length is held in 16 bits, so a table may have at most 65,535 bytes after conversion.
  return StringValue{table.data(), static_cast<std::uint16_t>(table.size())};
}

StringValue builtin_message_text(StringValue number) {
  // A text that message_number turns into 0 has no message, so it gets the empty text before a
  // table is chosen.
  if (message_number(number) == 0) return sv("");
  std::string_view key = sv_view(number).substr(0, 4);
  std::string_view table = sv_view(builtin_message_table_text(builtin_message_table(number)));
  // Entries start at the beginning of the table and behind each tab.
  std::size_t start = 0;
  while (start < table.size()) {
    std::size_t end = table.find('\t', start);
    // The last entry of a table has no tab behind it and ends with the table.
    if (end == std::string_view::npos) end = table.size();
    // The key is compared only where an entry starts, so digits inside a message cannot match. If
    // a number occurs twice, the first entry wins.
    if (table.compare(start, 4, key) == 0) {
      // Skips the four digits and the blank: for "0070 Ayuda" the text starts 5 characters in and
      // has length 5. An entry with nothing behind its number is held at end and gives the empty
      // text.
      std::size_t text_start = start + 5 < end ? start + 5 : end;
      return StringValue{table.data() + text_start, static_cast<std::uint16_t>(end - text_start)};
    }
    // Steps over the tab. After the last entry start lies beyond the table, which ends the loop.
    start = end + 1;
  }
  return sv("");
}

// Converts the whole text once here, so that lookups treat table 4 like the others. The entries
// need the same "NNNN text" form with tabs between them; a null pointer empties the table.
void builtin_messages_register_application(const char* entries_utf8) {
  application_table() = entries_utf8 ? text_utf8_to_cp1252_string(entries_utf8, kTextDrop) : std::string();
}
