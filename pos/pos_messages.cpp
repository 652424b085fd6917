#include "pos/pos_messages.h"

#include "runtime/startup/builtin_messages.h"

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
    "1021 No se han encontrado Carpetas de Terminales.";
}  // namespace

void pos_register_messages() { builtin_messages_register_application(kPosMessages); }
